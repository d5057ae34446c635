#include "store/download/blockrange.h"

namespace store {

BlockRange blockRangeFor(int readPos, int writePos) {
  constexpr int kBlockBytes = 4096;
  if (readPos == writePos) return {0, 0};
  if (readPos > writePos) return {0, kRingBlocks};
  // The ring starts 8192 bytes (two blocks) into the registration memory.
  const BlockRange range{readPos / kBlockBytes - 2, writePos / kBlockBytes - 1};
  if (range.first < 0 || range.first >= kRingBlocks || range.count < 1 || range.count > kRingBlocks)
    return {0, kRingBlocks};
  return range;
}

}  // namespace store
