/*
 * Fills a 32768-byte image one 4-byte word at a time. Header and cycle records take four words
 * each, while event and sample entries take one, and put packs each into numbered bit fields.
 * Every write goes to the word picked from `at`, which wraps inside words 2048 to 8191, so a long
 * run overwrites the oldest words.
 */
#pragma once

// Builds registration rings field by field, the way the controllers lay
// them out, without any of the decoder's code.
#include <QByteArray>
#include <cstdint>

namespace testing_support {

class RingWriter {
 public:
  QByteArray image = QByteArray(32768, '\0');
  // Counts words written from 2048 and only grows; word() maps it into the ring.
  int at = 2048;  // next word

  struct Cycle {
    int phase = 1;
    int elapsedHours = 0, elapsedMinutes = 0;
    int year = 2026, month = 12, day = 13, hour = 8, minute = 0;
    int program = 7;
    int cycleRaw = 0;
    int interval = 1;
    int setHumidity = 60, setCore = 72, setChamber = 85;
    int durationHours = 1, durationMinutes = 30;
  };

  void header(int sequence, const char* digits, bool scaled = false) {
    std::uint8_t r[16] = {};
    put(r, 0, 2, 0b101);
    r[5] = scaled ? 1 : 0;
    // The sequence goes big-endian into bytes 6 and 7; bits above 16 are dropped.
    r[6] = static_cast<std::uint8_t>(sequence >> 8);
    r[7] = static_cast<std::uint8_t>(sequence);
    // digits must hold at least eight characters; each byte gets one digit's value, 0 to 9.
    for (int i = 0; i < 8; ++i) r[8 + i] = static_cast<std::uint8_t>(digits[i] - '0');
    record(r);
  }
  void cycle(const Cycle& c) {
    std::uint8_t r[16] = {};
    put(r, 0, 2, 0b100);
    put(r, 3, 7, c.phase);
    put(r, 8, 14, c.elapsedHours);
    put(r, 15, 20, c.elapsedMinutes);
    put(r, 21, 27, c.year - 2000);
    put(r, 28, 32, c.month);
    put(r, 33, 37, c.day);
    put(r, 38, 42, c.hour);
    put(r, 43, 48, c.minute);
    put(r, 49, 54, c.program);
    put(r, 55, 59, c.cycleRaw);
    put(r, 74, 81, c.interval);
    put(r, 90, 96, c.setHumidity);
    put(r, 97, 105, c.setCore);
    put(r, 106, 114, c.setChamber);
    put(r, 115, 121, c.durationHours);
    put(r, 122, 127, c.durationMinutes);
    record(r);
  }
  void event(int code, int detail = 0) {
    std::uint8_t r[4] = {};
    put(r, 0, 1, 0b11);
    put(r, 3, 7, code);
    r[3] = static_cast<std::uint8_t>(detail);
    word(r);
  }
  // Temperatures in whole °C (or raw 0.2 °C units when the process is scaled).
  void sample(int humidity, int core, int chamber) {
    std::uint8_t r[4] = {};
    put(r, 0, 1, 0b01);
    put(r, 3, 9, humidity);
    put(r, 10, 20, signMagnitude(core));
    put(r, 21, 31, signMagnitude(chamber));
    word(r);
  }
  // Stores both fields as given, with no sign-magnitude step and humidity left zero, so any raw
  // bit pattern can be written.
  void rawField(int coreField, int chamberField) {
    std::uint8_t r[4] = {};
    put(r, 0, 1, 0b01);
    put(r, 10, 20, coreField);
    put(r, 21, 31, chamberField);
    word(r);
  }

 private:
  // The sign goes in 0x400, the top bit of the 11-bit field, beside the magnitude: -5 becomes
  // 0x405.
  static std::uint32_t signMagnitude(int v) { return v < 0 ? (0x400u | static_cast<std::uint32_t>(-v)) : static_cast<std::uint32_t>(v); }
  // Writes v into bits a..b inclusive, counted from the top bit of r[0]. The lowest bit of v lands
  // on b, bits past the width are dropped and zero bits are cleared, so put(r, 0, 2, 0b101) sets
  // 0x80 and 0x20 of r[0].
  static void put(std::uint8_t* r, int a, int b, std::uint32_t v) {
    for (int i = b; i >= a; --i, v >>= 1) {
      const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (i % 8));
      if (v & 1) r[i / 8] |= mask;
      else r[i / 8] &= static_cast<std::uint8_t>(~mask);
    }
  }
  void word(const std::uint8_t* r) {
    // at = 8192 gives w = 2048 again, and 4*w + 3 stays below 32768.
    const int w = 2048 + (at - 2048) % 6144;
    for (int i = 0; i < 4; ++i) image[4 * w + i] = static_cast<char>(r[i]);
    ++at;
  }
  void record(const std::uint8_t* r) {
    for (int i = 0; i < 4; ++i) word(r + 4 * i);
  }
};

}  // namespace testing_support
