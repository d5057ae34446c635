#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

// The cycle-condition set a program-capable controller keeps: for each of
// its 24 cycles the end condition (one byte) and the relay outputs that are
// on during it (24 bits). The block protocol reads and writes it as two
// whole blocks, under different selectors for reading and writing; the
// memory protocol has no way to it.
namespace sim {

class ConditionMemory {
 public:
  static constexpr int kCycles = 24;
  using EndConditions = std::array<std::uint8_t, kCycles>;
  using RelayWords = std::array<std::uint32_t, kCycles>;  // bits 0-23 only

  const EndConditions& endConditions() const { return endConditions_; }
  const RelayWords& relayWords() const { return relayWords_; }
  void setEndConditions(const EndConditions& c) { endConditions_ = c; }
  // Bits above 23 have no output: they are dropped.
  void setRelayWords(const RelayWords& w);

  // Function 0x46: 0x0200 the relay block (3 zero bytes, then three bytes
  // per cycle, lowest first), 0x0600 the end-condition block (a zero byte,
  // then one per cycle); nothing for any other selector.
  std::optional<QByteArray> readBlock(int selector) const;
  // Function 0x43 with N high byte 0: 0x0200 takes the end-condition
  // block, 0x0100 the relay block, in the layouts above; false otherwise.
  bool writeBlock(int selector, int half, const QByteArray& data);

 private:
  EndConditions endConditions_{};
  RelayWords relayWords_{};
};

}  // namespace sim
