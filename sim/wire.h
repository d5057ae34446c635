#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

#include "platform/serialport.h"

// What travels on a simulated RS-485 line: bytes with the settings they were
// sent under and the moment (line time, microseconds of Clock::current())
// their last bit arrives.
namespace sim {

struct WireSettings {
  int baud = 9600;
  int stopBits = 1;
  platform::Parity parity = platform::Parity::None;
  // A pseudo-terminal carries no parity: the receiver cannot tell mark from
  // space and must not judge a frame by it.
  bool parityKnown = true;
};

struct WireByte {
  std::uint8_t value = 0;
  WireSettings settings;
  std::int64_t atUs = 0;
};

// One part of a controller's answer: its bytes leave `delayUs` after the
// previous part ended (the first part: after the request's last byte).
struct AnswerPart {
  QByteArray bytes;
  std::int64_t delayUs = 0;
};
using Answer = QList<AnswerPart>;

// Microseconds one byte takes at `baud`: start bit, 8 data bits, a parity or
// second stop bit and a stop bit, 11 bit times in all.
double byteTimeUs(int baud);

}  // namespace sim
