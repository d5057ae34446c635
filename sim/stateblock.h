#pragma once

#include <QByteArray>
#include <QString>

#include "sim/controllerstate.h"
#include "sim/controllertype.h"

// The bytes a controller keeps for what it reports. Each encoder writes only
// the bytes it owns, so memory around them keeps what was put there.
namespace sim {

// Bytes of the state block that the encoders below write (0..92).
constexpr int kStateBlockBytes = 93;

// The state block read at 0x0200 (protocol 0 memory, protocol 1 registers):
// status, program, cycle, set values, times, temperatures, relays by the
// type's wiring, product id, buffer counters, the protocol 1 clock and
// version. `block` grows to kStateBlockBytes if shorter.
void encodeStateBlock(const TypeProfile& type, const ControllerState& state, const SimClock& clock, QByteArray& block);

// pvn417's own block (protocol 1, register 0x1600).
void encodeTumblerBlock(const ControllerState& state, const SimClock& clock, QByteArray& block);

// Twelve decimal digits, units first: seconds, minutes, hours, day, month, year.
QByteArray encodeDigitClock(const SimClock& clock);
// Seven bytes: seconds, minutes, hours, 0, day, month, year.
QByteArray encodeBinaryClock(const SimClock& clock);
// Reads the clock back from what the PC wrote (digit or binary form).
SimClock decodeDigitClock(const QByteArray& twelve);
SimClock decodeBinaryClock(const QByteArray& seven);

// The data bytes of a tdz6000 state answer; data byte i is frame byte i + 5.
constexpr int kPrefixedStateDataBytes = 40;
QByteArray encodePrefixedState(const ControllerState& state, const SimClock& clock);

// The 128-character identification text with the 13-character type field at
// positions 60..72.
QString identificationText(const QString& typeField, const ControllerState& state);
// The 272 bytes a protocol-0 identification read returns: the text is bytes 49..176.
QByteArray identificationImage(const QString& text);
// The payload of the protocol-1 identification block: the text is bytes 1..128.
QByteArray identificationPayload(const QString& text);

}  // namespace sim
