#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "common/datetime.h"
#include "link/currentstaterecord.h"
#include "link/resultcode.h"
#include "platform/serialport.h"

// The controller maintenance transactions: the setup parameters read and
// sent (commands 104, 105), the controller's date and time (115) and the
// clearing of its registration buffer (122). Each starts as every
// transaction does (InterruptRequest cleared outside a worker's command,
// the line speed set; a refused speed ends it at once) and runs with the
// link's protocol and TypeText as the worker left them.
namespace kwzlink {

// The setup values the editor hands over: elements 0..59 are the controller's
// setup words; the rest are the PC's own and never travel.
struct SetupTransfer {
  static constexpr int kValues = 101;
  static constexpr int kTravelling = 60;
  std::array<double, kValues> values{};
};

// The setup block: 60 words, low byte first, at memory address 0x1600
// (protocol 0) or register 0x1600 (protocol 1).
constexpr int kSetupBlockAddress = 0x1600;
constexpr int kSetupBlockBytes = 2 * SetupTransfer::kTravelling;

// A setup value as the word that carries it: rounded to the nearest whole
// number (halves to the even one), then its 16 bits, so -1 goes as 0xFFFF.
// Nothing when the number does not fit a word (below -32768, above 65535).
std::optional<std::uint16_t> SetupWordOf(double value);
// A setup word as the value the PC keeps: the setup table holds 16-bit
// signed numbers, so a word reads back as those same 16 bits (0xFFFF is -1,
// 0x04D2 is 1234); what was sent is what comes back.
int SetupValueOfWord(std::uint16_t word);

// Reads the 60 setup words into `transfer` (every value zeroed first; the
// values from 60 on stay 0). Up to 6 attempts.
ResultCode ReadSetup(platform::SerialPort& port, int address, int speed, SetupTransfer& transfer);
// Sends values 0..59 of `transfer` (up to 3 attempts), then on protocol 0
// tells the controller to take them (telegram 10, up to 6 attempts). A value
// that no word can carry sends nothing (-1).
ResultCode SendSetup(platform::SerialPort& port, int address, int speed, const SetupTransfer& transfer);

// The date and time block of command 115: the year within its century, then
// month, day, hours, minutes, seconds. Only the low byte of each travels.
struct ClockBlock {
  std::array<std::uint16_t, 6> words{};
  std::uint16_t year() const { return words[0]; }
  bool operator==(const ClockBlock&) const = default;
};
// The block of a date and time as the clock dialog fills it: years 1901-1999
// lose 1900, years 2000-2099 lose 2000 (other years are kept as they are,
// and the dialog offers none of them).
ClockBlock ClockBlockOf(const DateTime& dt);

// Sets the controller's clock by its type (TypeText): the binary clock of
// hqr5917 (protocol 0, then telegram 17), the digit clock or the protocol-1
// clock of the full and small families, which are read first and refused
// with 330 while a process runs (a failed read ends it with its own code:
// nothing is written into a controller whose state is not known). Any other
// type ends with 200 and nothing written.
ResultCode SetClock(platform::SerialPort& port, int address, int speed, const ClockBlock& clock);

// Clears the registration buffer. Protocol 0: the lock word set, telegram
// 111, the lock word released (also when the clear failed or was
// interrupted); protocol 1: function 0x44 with A = 0. tdz6000: its read page
// moved to its write page, when the two differ.
ResultCode ClearBuffer(platform::SerialPort& port, int address, int speed, const QString& typeText);

// Whether a controller's state (a good read) says its buffer holds
// registrations the PC has not taken yet: its read position behind its
// write position (pages for tdz6000), or for a pvx084r, which reports no
// positions that move, a block count above 0.
bool RegistrationsWaiting(const CurrentStateRecord& state);

}  // namespace kwzlink
