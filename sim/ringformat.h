#pragma once

#include <QByteArray>
#include <QString>

// The registration ring of the controllers on protocols 0 and 1, as their
// firmware writes it: a 32 768-byte memory whose bytes 8192..32767 hold
// 4-byte words, written one after another and wrapping from the last word
// back to the first. Records are one word (samples, events) or four (process
// headers, cycle records). Inside a record, bit 0 is the most significant bit
// of its first byte; a field of bits a..b has bit a as its most significant
// bit.
namespace sim::ring {

constexpr int kImageBytes = 32768;
constexpr int kRingFirstByte = 8192;
constexpr int kWordBytes = 4;
constexpr int kRecordBytes = 16;
constexpr int kFirstWord = kRingFirstByte / kWordBytes;  // 2048
constexpr int kEndWord = kImageBytes / kWordBytes;       // 8192
constexpr int kWordCount = kEndWord - kFirstWord;        // 6144
// The protocol-1 download reads the ring in six blocks of this size.
constexpr int kBlockBytes = 4096;

// Writes `value` into bits first..last of `record` (bit numbering above);
// bits of the value beyond the field's width are dropped.
void putBits(QByteArray& record, int first, int last, unsigned value);

struct HeaderFields {
  int sequence = 0;    // 16 bits
  QString productId;   // eight digit characters; anything else is written as 0
  bool scale = false;  // temperatures in units of 0.2 °C
};

struct CycleFields {
  int phase = 0;           // 5 bits
  int elapsedHours = 0;    // 7 bits
  int elapsedMinutes = 0;  // 6 bits
  int year = 2000;         // written as year - 2000, 7 bits
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int program = 0;      // 6 bits
  int cycleField = 0;   // 5 bits, the cycle number as this type records it
  int interval = 1;     // minutes, 8 bits
  int setHumidity = 0;  // %, 7 bits
  int setCore = 0;      // °C, 9 bits
  int setChamber = 0;   // °C, 9 bits
  int setHours = 0;     // 7 bits
  int setMinutes = 0;   // 6 bits
};

// A temperature the probe could not measure; written as the most negative
// value the field holds.
constexpr int kMissingReading = -0x7FFFFFFF;

QByteArray headerRecord(const HeaderFields& header);  // 16 bytes, kind bits 101
QByteArray cycleRecord(const CycleFields& cycle);     // 16 bytes, kind bits 100
// Temperatures in the recording's units (°C, or 0.2 °C with the scale flag),
// sign and magnitude in 11 bits; a magnitude beyond 10 bits is held at 1023.
QByteArray sampleWord(int humidity, int core, int chamber);
QByteArray eventWord(int code, int detail);

}  // namespace sim::ring
