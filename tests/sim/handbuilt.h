#pragma once

#include <QByteArray>
#include <initializer_list>
#include <utility>

#include "sim/program.h"

// Registration memory built by hand from the record layouts, for the tests
// that pin the simulator's encoders and for the dumps in tests/data. Records
// are assembled field after field from the widths the layouts give, not by
// bit position, so a field at the wrong place in the encoder shows up.
namespace handbuilt {

// Fields of the given widths, most significant bit first, one after another.
QByteArray fields(std::initializer_list<std::pair<int, unsigned>> widthAndValue);
QByteArray hex(const char* text);  // "A0 00 1F", spaces ignored

// 11-bit sign and magnitude.
unsigned signMagnitude(int value);

QByteArray header(int sequence, const char* productId, bool scale);
struct Cycle {
  int phase, elapsedHours, elapsedMinutes, year, month, day, hour, minute, program, cycleField, interval, setHumidity,
      setCore, setChamber, setHours, setMinutes;
};
QByteArray cycle(const Cycle& c);
QByteArray sample(int humidity, int core, int chamber);
QByteArray event(int code, int detail = 0);

// A 32 768-byte image with `words` from byte 8192 on (wrapping at 32 768).
QByteArray image(const QByteArray& words, int firstByte = 8192);

// --- the dumps in tests/data ----------------------------------------------
// ring_one_process.log: written out word by word (see the .txt beside it).
QByteArray ringOneProcess();
sim::RecorderSettings ringOneProcessSettings();
// ring_wrapped.log: generated (see the .txt).
QByteArray ringWrapped();
sim::RecorderSettings ringWrappedSettings();
// pages_one_process.bin: pages 1..3 of a tdz6000 (see the .txt).
QByteArray pagesOneProcess();
sim::RecorderSettings pagesOneProcessSettings();

}  // namespace handbuilt
