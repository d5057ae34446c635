/*
 * Serialises tdz6000 page headers, sample records and cycle records into bytes. Multi-byte values
 * go high byte first. Values the operator counts from 1 (program, cycle, phase) are stored one
 * lower.
 */
#include "sim/pageformat.h"

#include <algorithm>

namespace sim::pages {

namespace {

void put(QByteArray& b, int value) { b.append(static_cast<char>(value & 0xFF)); }

void putTenths(QByteArray& b, int tenths) {
  // Out-of-range tenths saturate at the 16-bit limits, so 40000 is written as 0x7FFF; negatives
  // become two's complement, so -5 is 0xFF 0xFB.
  const int v = std::clamp(tenths, -32768, 32767) & 0xFFFF;
  put(b, v >> 8);
  put(b, v);
}

void putTime(QByteArray& b, const DateTime& t) {
  // Only the year within the century is stored: 2026 is written as 26.
  put(b, t.year() - 2000);
  put(b, t.month());
  put(b, t.day());
  put(b, t.hour());
  put(b, t.minute());
  put(b, t.second());
}

}  // namespace

QByteArray pageHeader(const DateTime& firstSample, int interval, int program, int sequence) {
  QByteArray h;
  put(h, kPageMark);
  put(h, kHeaderBytes);
  putTime(h, firstSample);
  put(h, interval);
  put(h, 0);
  put(h, program - 1);
  put(h, sequence >> 8);
  put(h, sequence);
  put(h, kSampleBytes);
  // The fields above fill 14 bytes, so three zero bytes close the 17-byte header.
  h.append(QByteArray(kHeaderBytes - h.size(), '\0'));
  return h;
}

QByteArray sampleRecord(int alarm, int chamberTenths, int coreTenths, int humidity, int flags, int smokeTenths) {
  QByteArray r;
  // The top bit marks the record's first byte, and the alarm keeps the low seven bits; the fields
  // total 9 bytes, matching kSampleBytes.
  put(r, 0x80 | (alarm & 0x7F));
  putTenths(r, chamberTenths);
  putTenths(r, coreTenths);
  put(r, std::clamp(humidity, 0, 255));
  put(r, flags);
  putTenths(r, smokeTenths);
  return r;
}

QByteArray cycleRecord(const CycleFields& c) {
  QByteArray r;
  // The fields total 19 bytes, matching kCycleBytes.
  put(r, 0x11);
  put(r, kCycleBytes);
  put(r, c.cycle - 1);
  put(r, c.phase - 1);
  put(r, std::clamp(c.setHours, 0, 255));
  put(r, c.setMinutes);
  putTenths(r, c.setChamberTenths);
  putTenths(r, c.setCoreTenths);
  put(r, c.setHumidity);
  put(r, 0);
  putTime(r, c.time);
  put(r, c.flags);
  return r;
}

}  // namespace sim::pages
