#pragma once

// Which of the six 4096-byte blocks of the ring a protocol-1 download reads,
// from the controller's read and write positions (byte positions in its
// registration memory).
namespace store {

struct BlockRange {
  int first = 0;
  int count = 0;  // 0: nothing to read
  bool operator==(const BlockRange&) const = default;
};

constexpr int kRingBlocks = 6;

// Equal positions: nothing. A read position past the write position (the
// ring wrapped): everything. Otherwise the blocks from the read position's
// on, and everything when that makes no sense.
BlockRange blockRangeFor(int readPos, int writePos);

}  // namespace store
