#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "link/controllertypes.h"
#include "link/currentstaterecord.h"

// Turning the bytes a controller reports into the record the windows show.
// Pure functions over byte blocks: the transactions read the blocks, these
// decode them.
namespace kwzlink {

using Bytes = std::span<const std::uint8_t>;

// The current-state block (memory 0x0200, 80 bytes on protocol 0; registers
// 0x0200, 256 bytes on protocol 1) of a type from the table, or of an
// unknown type (`type` null: no relays, cycle reported one lower).
void decodeStateBlock(const ControllerType* type, const QString& typeText, Bytes block, CurrentStateRecord& record);

// A controller clock as its fields stand (year within the century).
struct ClockFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The 16-byte clock block of protocol 0: decimal digits (full and small
// families) or binary fields (hqr5917); an unknown type has no clock and
// gets a clock that makes no date.
ClockFields digitClock(Bytes block);
ClockFields binaryClock(Bytes block);
// Protocol 1: the clock in bytes 85..90 of the state block.
ClockFields blockClock(Bytes block);
// Writes "yyyy-mm-dd" and "hh:nn:ss", or "??-??-??" and "**:**" when the
// fields make no valid date and time.
void setClockTexts(const ClockFields& clock, CurrentStateRecord& record);
// Protocol 1: buffer counters, extra byte and version text.
void decodeBlockCounters(Bytes block, CurrentStateRecord& record);

// pvn417 on protocol 1 (registers 0x1600).
void decodeTumblerBlock(Bytes block, CurrentStateRecord& record);

// The tdz6000 answer frame (byte 5 = first data byte). False when the frame
// is too short to hold a state.
bool decodePrefixedState(Bytes frame, bool thawingMode, CurrentStateRecord& record);
constexpr int kPrefixedStateFrameMin = 47;  // data through byte 44, then the CRC

// What the record shows for a controller clock that makes no date and time.
extern const QString kUnknownDate;  // "??-??-??"
extern const QString kUnknownTime;  // "**:**"

// "07" for 7: decimal padded with a leading 0 to two characters.
QString twoDigits(int value);

// The type text from a 128-character identification text: the 13-character
// field at positions 60..72, the first three characters as they are and the
// rest lower-cased, trimmed, cut at the first ".".
QString typeTextOfIdentification(const QString& identification);

}  // namespace kwzlink
