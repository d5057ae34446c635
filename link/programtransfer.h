#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "link/resultcode.h"
#include "platform/serialport.h"

// Technological programs on the wire: the block the program window and the
// worker thread share, the encodings of a program's steps and name, and the
// two transactions that read programs from a controller (command 9) and
// send them to it (command 19), on both protocols.
namespace kwzlink {

// One step of a program as the buffer holds it.
struct ProgramStep {
  std::uint8_t hours = 0;
  std::uint8_t minutes = 0;
  std::int32_t chamber = 0;  // set chamber temperature, whole °C
  std::int32_t core = 0;     // set core temperature, whole °C
  std::int32_t humidity = 0;
  std::uint8_t stepName = 0;  // position in the type's step-name list, 0 = none
  bool operator==(const ProgramStep&) const = default;
  bool isZero() const { return *this == ProgramStep{}; }
};

// The block shared by the program window and the worker thread: the window
// fills it before a send and reads it after a read; between the start and
// the completion message only the worker touches it. Slots 0-49 are the
// controller's programs 1-50; the block has room for 100.
struct ProgramTransferBuffer {
  static constexpr int kSlots = 100;
  static constexpr int kControllerPrograms = 50;
  static constexpr int kSteps = 20;
  static constexpr int kCycles = 24;
  using Steps = std::array<ProgramStep, kSteps>;

  std::int32_t selectedCount = 0;
  std::array<std::uint8_t, kSlots> selected{};
  std::array<QString, kSlots> names;
  std::array<Steps, kSlots> steps{};
  std::array<std::uint8_t, kCycles> endConditions{};
  std::array<std::int32_t, kCycles> relayWords{};

  // The process-wide block of commands 9 and 19.
  static ProgramTransferBuffer& instance();

  // Unmarks every slot (the count goes to 0).
  void clearSelection();
  // Marks slot i (0-based) and counts it.
  void select(int slot);
  void unselect(int slot);
  bool isSelected(int slot) const {
    return slot >= 0 && slot < kSlots && selected[static_cast<std::size_t>(slot)] != 0;
  }
  void clearSteps();
};

// Wire forms. A step is 10 bytes: hours, minutes, chamber (low byte
// first), core (low byte first), humidity, 0, step-name position, 0.
// Values wider than their bytes are cut to them.
constexpr int kWireStepBytes = 10;
constexpr int kWireProgramBytes = ProgramTransferBuffer::kSteps * kWireStepBytes;  // 200
constexpr int kWireNameBytes = 16;

QByteArray encodeWireSteps(const ProgramTransferBuffer::Steps& steps);
// `wire` holds at least 200 bytes.
ProgramTransferBuffer::Steps decodeWireSteps(std::span<const std::uint8_t> wire);
// Byte i is the code page 1250 code of character i less 32, 0 after the
// end; characters after the 16th are not sent.
QByteArray encodeWireName(const QString& name);
// Every byte plus 32: a shorter name comes back padded with blanks.
QString decodeWireName(std::span<const std::uint8_t> wire);

// Command 9: reads the names (where the controller keeps them) and steps
// of the selected slots of `buffer` among programs 1-50. `notifyWindow`
// gets message 1036 (programs read so far, the selected count) before each
// program number. A failed program ends the read with its result; its slot
// and the slots after it stay as they were. Without a selected slot nothing
// is exchanged and the result is -1. Protocol-0 controllers do not report
// names: the names of the selected slots are cleared first, so a name left
// from an earlier send is never taken for the controller's.
ResultCode ReadPrograms(platform::SerialPort& port, int address, int speed, ProgramTransferBuffer& buffer,
                        QObject* notifyWindow);

// Command 19: sends the names and steps of the selected slots. The attempts
// are counted over the whole send: up to 6 for the programs together, and
// one for every program once they are spent. A failed program ends the
// send with its result; the programs before it are in the controller.
ResultCode SendPrograms(platform::SerialPort& port, int address, int speed, const ProgramTransferBuffer& buffer,
                        QObject* notifyWindow);

}  // namespace kwzlink
