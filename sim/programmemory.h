#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The technological programs a program-capable controller keeps: 50
// programs of 20 steps (200 bytes each, as they travel) and a 16-byte name
// for each, with the ways the two protocols reach them. Protocol 0 goes
// through a program window in memory: a telegram loads a program into it
// for reading, another selects the program that the following writes of
// the window belong to; the names are a table in memory. Protocol 1 reads
// and writes whole blocks by selector.
namespace sim {

class ProgramMemory {
 public:
  static constexpr int kPrograms = 50;
  static constexpr int kProgramBytes = 200;
  static constexpr int kNameBytes = 16;
  // Protocol 0 memory.
  static constexpr int kWindowAddress = 0x0100;
  static constexpr int kWindowHalf = 100;  // the second half is written at 0x0164
  static constexpr int kNameTable = 0x0310;
  // Protocol 0 telegrams.
  static constexpr int kSelectTelegram = 16;
  static constexpr int kLoadTelegram = 109;

  // Program n (1-50) as stored: its 200 step bytes and its name as the
  // controller shows it (each name byte plus 32, trailing blanks kept).
  QByteArray steps(int n) const;
  void setSteps(int n, const QByteArray& steps);
  QByteArray nameBytes(int n) const;
  QString name(int n) const;
  void setName(int n, const QString& name);

  // Protocol 0. Telegram 109: the program's steps for the window (empty for
  // a number out of range). Telegram 16: selects the program written next.
  QByteArray load(int n) const;
  void select(int n);
  // A write the PC made into memory: the parts that fall into the window
  // (while a program is selected) or into the name table are taken.
  void memoryWritten(int address, const QByteArray& bytes);

  // Protocol 1. Function 0x46: 0x0400 + n the steps, 0x0500 + n the name;
  // nothing for any other selector.
  std::optional<QByteArray> readBlock(int selector) const;
  // Function 0x43: 0x0900 + n with half 0 or 1 takes 100 step bytes,
  // 0x0800 + n takes 16 name bytes; false for any other selector.
  bool writeBlock(int selector, int half, const QByteArray& data);

 private:
  static bool valid(int n) { return n >= 1 && n <= kPrograms; }
  std::array<QByteArray, kPrograms> steps_{};
  std::array<QByteArray, kPrograms> names_{};
  int selected_ = 0;  // protocol 0: the program the window writes go to
};

// The types that keep programs (pvx372, pvx5300, pvx6741, pv900kor).
bool takesPrograms(const QString& model);

}  // namespace sim
