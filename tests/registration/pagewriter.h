/*
 * Builds a 264-byte page image filled with 0xFF for the page import tests. The constructor writes
 * a 14-byte head, then sample and cycle append 9- and 19-byte records from offset 17 on, advancing
 * at. Records appear in the order of the calls.
 */
#pragma once

#include <QByteArray>

namespace testing_support {

// An older-model page laid out field by field.
class PageWriter {
 public:
  QByteArray bytes = QByteArray(264, '\xFF');
  int at = 17;

  PageWriter(int minute, int interval = 2, int sequence = 0x0102) {
    const int head[] = {15, 0, 26, 12, 13, 10, minute, 0, interval, 0, 3, sequence >> 8, sequence & 0xFF, 9};
    for (int i = 0; i < 14; ++i) bytes[i] = static_cast<char>(head[i]);
  }
  void sample(int flags, int chamberTenths, int coreTenths, int humidity, int smokeTenths, int alarm = 0) {
    // Tenths values go high byte first. The first byte always has 0x80 set, with alarm or'ed in.
    const int r[] = {0x80 | alarm, (chamberTenths >> 8) & 0xFF, chamberTenths & 0xFF, (coreTenths >> 8) & 0xFF,
                     coreTenths & 0xFF, humidity, flags, (smokeTenths >> 8) & 0xFF, smokeTenths & 0xFF};
    for (int i = 0; i < 9; ++i) bytes[at + i] = static_cast<char>(r[i]);
    at += 9;
  }
  void cycle(int cycle, int phase, int hours, int minutes, int setChamberTenths, int flags) {
    const int r[] = {0x11, 19, cycle - 1, phase - 1, hours, minutes, (setChamberTenths >> 8) & 0xFF,
                     setChamberTenths & 0xFF, 0, 155, 40, 0, 26, 12, 13, 10, 0, 0, flags};
    for (int i = 0; i < 19; ++i) bytes[at + i] = static_cast<char>(r[i]);
    at += 19;
  }
};


}  // namespace testing_support
