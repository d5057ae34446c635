/*
 * Holds the per-cycle end conditions and relay words, and packs them into the block layouts or
 * unpacks them from those layouts.
 */
#include "sim/conditionmemory.h"

namespace sim {

namespace {

// The same number, 0x0200, selects the relay block when reading and the end-condition block when
// writing.
constexpr int kReadRelays = 0x0200;
constexpr int kReadEndConditions = 0x0600;
constexpr int kWriteEndConditions = 0x0200;
constexpr int kWriteRelays = 0x0100;
// Only the 24 output bits are kept.
constexpr std::uint32_t kOutputs = 0x00FFFFFF;

// Bytes beyond a short data block read as zero, so those cycles are cleared instead of left as
// they were.
std::uint8_t byteAt(const QByteArray& b, int i) { return i < b.size() ? static_cast<std::uint8_t>(b[i]) : 0; }

}  // namespace

void ConditionMemory::setRelayWords(const RelayWords& w) {
  for (std::size_t k = 0; k < w.size(); ++k) relayWords_[k] = w[k] & kOutputs;
}

std::optional<QByteArray> ConditionMemory::readBlock(int selector) const {
  if (selector == kReadRelays) {
    QByteArray b(3, '\0');
    for (const std::uint32_t w : relayWords_)
      for (int shift : {0, 8, 16}) b.append(static_cast<char>((w >> shift) & 0xFF));
    return b;
  }
  if (selector == kReadEndConditions) {
    QByteArray b(1, '\0');
    for (const std::uint8_t c : endConditions_) b.append(static_cast<char>(c));
    return b;
  }
  return std::nullopt;
}

bool ConditionMemory::writeBlock(int selector, int half, const QByteArray& data) {
  // Only the first half is taken; any other half is refused and nothing changes.
  if (half != 0) return false;
  if (selector == kWriteEndConditions) {
    for (int k = 0; k < kCycles; ++k) endConditions_[static_cast<std::size_t>(k)] = byteAt(data, 1 + k);
    return true;
  }
  if (selector == kWriteRelays) {
    for (int k = 0; k < kCycles; ++k) {
      // Each cycle's three bytes start after a 3-byte lead: cycle 0 is at bytes 3 to 5, and cycle
      // 23 is at bytes 72 to 74.
      const int at = 3 * (k + 1);
      relayWords_[static_cast<std::size_t>(k)] =
          byteAt(data, at) | byteAt(data, at + 1) << 8 | static_cast<std::uint32_t>(byteAt(data, at + 2)) << 16;
    }
    return true;
  }
  return false;
}

}  // namespace sim
