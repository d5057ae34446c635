#pragma once

#include <QByteArray>

#include "link/resultcode.h"
#include "platform/serialport.h"

// Steps the program and the cycle-condition transfers share: the start of
// a transaction and the block protocol's whole-block reads and writes
// through the link's SharedBuffer.
namespace kwzlink::detail {

// Starts a transaction: a request from before is dropped (outside a
// command), the line speed set, the line left to settle. Port failures end
// it at once; otherwise -1 (nothing exchanged yet).
ResultCode beginTransfer(platform::SerialPort& port, int speed);

// Block protocol: a 0x46 read of `selector` into the SharedBuffer that must
// bring at least `needed` bytes; a shorter block is not the one asked for.
ResultCode readWholeBlock(platform::SerialPort& port, int address, int selector, int needed);

// Block protocol: a 128-byte write of `selector` (N high byte `half`) whose
// first bytes are `data`, the rest 0.
ResultCode writeWholeBlock(platform::SerialPort& port, int address, int selector, int half, const QByteArray& data);

}  // namespace kwzlink::detail
