#pragma once

#include <QByteArray>

#include "common/datetime.h"

// The registration pages of the older model (tdz6000): 4096 pages of 264
// bytes, each opened by a header naming the process and the time of the
// page's first sample, then records: 9-byte samples, one every interval, and
// cycle records between them. A page is written as flash is: the bytes not
// yet written stay 0xFF.
namespace sim::pages {

constexpr int kPageBytes = 264;
constexpr int kPageCount = 4096;
constexpr int kHeaderBytes = 17;  // records start here
constexpr int kSampleBytes = 9;
constexpr int kCycleBytes = 19;

constexpr int kPageMark = 15;  // byte 0 of a page that holds process data

// Sample record flags (byte 6).
constexpr int kFlagSample = 0x04;
constexpr int kFlagFirst = 0x80;  // with kFlagSample: the first sample of a process
constexpr int kFlagPaused = 0x02;

// Cycle record flags (byte 18).
constexpr int kCycleRestarts = 0x02;  // elapsed cycle time starts again from 0
constexpr int kCycleSetValuesChanged = 0x10;
constexpr int kCycleContinued = 0x20;
constexpr int kCyclePowerRestart = 0x40;

// 17 bytes: mark, first record position, the time of the page's first
// sample (seconds included), interval, program - 1, sequence number, sample
// record length.
QByteArray pageHeader(const DateTime& firstSample, int interval, int program, int sequence);

// Temperatures in tenths of °C, 16-bit two's complement, high byte first.
// A sample record carries kFlagSample; the record that closes a process
// carries the values at its end and no kFlagSample.
QByteArray sampleRecord(int alarm, int chamberTenths, int coreTenths, int humidity, int flags, int smokeTenths);

struct CycleFields {
  int cycle = 1;  // as the operator counts
  int phase = 1;
  int setHours = 0;  // whole set duration in hours (may exceed 24)
  int setMinutes = 0;
  int setChamberTenths = 0;
  int setCoreTenths = 0;
  int setHumidity = 0;
  DateTime time;
  int flags = 0;
};
QByteArray cycleRecord(const CycleFields& cycle);

}  // namespace sim::pages
