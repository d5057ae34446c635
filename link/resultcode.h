#pragma once

#include <QString>
#include <cstdint>

// The outcome of every exchange and controller transaction: 0 is success,
// everything else names what went wrong. Nothing on the link throws; windows
// show ResultText of the code they got back.
namespace kwzlink {

using ResultCode = std::int32_t;

namespace rc {
constexpr ResultCode NothingExchanged = -1;  // e.g. a program slot not selected, an unknown command
constexpr ResultCode Ok = 0;
constexpr ResultCode PrefixedSendFailed = 1;  // tdz6000 framing: the port failed while sending
constexpr ResultCode BadAck = 2;              // wrong acknowledgement, function-4 CRC, tdz6000 CRC
constexpr ResultCode Reserved3 = 3;
constexpr ResultCode ReadDataFailed = 4;   // protocol 0: the data block of a read did not come
constexpr ResultCode BadCheck = 5;         // protocol 0 data check byte, protocol 1 block CRC
constexpr ResultCode BadConfirmation = 6;  // protocol 0 write: confirmation differs
constexpr ResultCode NoConfirmation = 7;   // protocol 0 write: no confirmation byte
constexpr ResultCode DownloadFailed = 9;   // registration download
constexpr ResultCode Reserved49 = 49;
constexpr ResultCode PleaseWait = 100;
constexpr ResultCode NoAnswer = 200;     // expected bytes did not arrive, or the port failed otherwise
constexpr ResultCode Interrupted = 201;  // InterruptRequest was set
constexpr ResultCode PortInUse = 210;
constexpr ResultCode PortMissing = 212;
constexpr ResultCode PortIoError = 214;
constexpr ResultCode IoErrorReserved = 216;
constexpr ResultCode LinkBusy = 218;  // another transaction held the link for longer than a worker waits
constexpr ResultCode PortNotOpen = 300;
constexpr ResultCode DownloadImage = 301;   // registration download
constexpr ResultCode UnknownDevice = 320;   // tdz6000 answer for another request
constexpr ResultCode ProcessRunning = 330;  // clock cannot be set while a process runs
// Setup read or send: the controller reports another type than its record
// says (a setup made for one type can stop a chamber of another).
constexpr ResultCode OtherType = 340;
// Setup read or send: the type keeps no setup block the PC can reach.
constexpr ResultCode NoSetupBlock = 342;

// Codes from 210 up are port failures: a transaction stops at once on them.
constexpr bool isPortFailure(ResultCode code) { return code >= PortInUse; }
}  // namespace rc

// The Polish message shown for a result code.
QString ResultText(ResultCode code);

}  // namespace kwzlink
