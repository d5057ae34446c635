#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "common/datetime.h"

// The registration memory of the ring controllers (protocols 0 and 1): a
// 32 768-byte image whose bytes 8192..32767 hold a ring of 4-byte words,
// written cyclically by the controller. Bits are numbered from the most
// significant bit of a record's first byte.
namespace ring {

constexpr int kImageSize = 32768;
constexpr int kFirstWord = 2048;  // byte 8192
constexpr int kEndWord = 8192;    // one past the last word
constexpr int kRingWords = kEndWord - kFirstWord;

enum class WordKind { Empty, Sample, Record, Event };

// Bits a..b (inclusive) of the record, bit a the most significant.
std::uint32_t bits(std::span<const std::uint8_t> record, int a, int b);

WordKind kindOf(std::uint8_t firstByte);
inline bool isProcessHeader(std::uint8_t firstByte) { return (firstByte >> 5) == 0b101; }
inline bool isCycleRecord(std::uint8_t firstByte) { return (firstByte >> 5) == 0b100; }

// Word index inside the ring after wrapping.
inline int wrapWord(int w) { return kFirstWord + ((w - kFirstWord) % kRingWords + kRingWords) % kRingWords; }

struct SampleWord {
  int humidity;     // %
  int coreRaw;      // 11-bit sign-and-magnitude field
  int chamberRaw;
};
SampleWord decodeSample(std::span<const std::uint8_t, 4> word);

struct EventWord {
  int code;
  int detail;
};
EventWord decodeEvent(std::span<const std::uint8_t, 4> word);

struct ProcessHeader {
  bool scaled;  // temperatures in units of 0.2 °C
  int sequence;
  QString productId;  // 8 digits
};
ProcessHeader decodeHeader(std::span<const std::uint8_t, 16> record);

struct CycleRecord {
  int phase;
  std::int64_t elapsedMs;
  DateTime time;
  int program;
  int cycle;  // 1-based
  int intervalMinutes;
  int setHumidity;
  int setCore;
  int setChamber;
  std::int64_t setDurationMs;
};
// `typeText` decides whether the cycle number is stored 0-based (most types)
// or already 1-based.
CycleRecord decodeCycle(std::span<const std::uint8_t, 16> record, const QString& typeText);

// Whether the 16 bytes after a process header hold the cycle record the
// controller wrote there. An erased or overwritten one does not begin as a
// cycle record; one cut off right after its first word by a download block
// that was not read (the image is zero-filled there) has nothing after that
// word, while a record that is there always has: its day, its sample
// interval. (A cut further on leaves its date and program whole.) Its date
// may still be impossible, a clock set wrong: the record is there all the
// same and its process is real.
bool holdsCycleRecord(std::span<const std::uint8_t, 16> record);

// The controllers' calendar: 29 February 2003 (a firmware fault of that
// year) means 1 March 2003; any other impossible date or time means
// 2000-01-01 00:00.
DateTime recordTime(int yearSince2000, int month, int day, int hour, int minute, int second = 0);

// A sign-and-magnitude field of `width` bits as a signed number.
int signMagnitude(std::uint32_t raw, int width);

// Types whose humidity is not measured and is stored as 0.
bool humidityForcedZero(const QString& typeText);

}  // namespace ring
