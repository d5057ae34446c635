#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>

#include "link/resultcode.h"
#include "platform/serialport.h"

// One request and its answer on a serial line, in each of the three
// framings. An exchange never retries (the transactions do) and never shows
// anything: it returns a result code. Time-outs are multiples of the link's
// ReplyUnit; every wait ends at once when InterruptRequest is set.
namespace kwzlink {

// Memory protocol. Reads (commands 10-12) put the N bytes from address A
// into `answer`; writes (15, 16) send the N bytes of `data`. An `answer` or
// `data` shorter than N is refused before anything is sent (-1).
ResultCode MemoryExchange(platform::SerialPort& port, int address, int command, int A, int N,
                          std::span<const std::uint8_t> data, std::span<std::uint8_t> answer);

// Block protocol. The data of functions 0x41 and 0x43 come from the start
// of the link's SharedBuffer; the answer is left in `answer` (in every use
// the SharedBuffer): function 4 and 0x46 move their data to its start, the
// others leave the whole answer there. Only the answer to this request is
// taken: from `address`, for `function` (or its exception answer), for
// function 4 with the byte count asked, for a registration block with the
// block number asked; any other whole answer is 2, like a wrong
// acknowledgement. `answerLength`, when given, gets the number of data
// bytes of a 0x46 answer (its CRC not counted), 0 for the others. With the
// link's alternativeDriver set, the exchange runs on the alternative port of
// the transaction's port number instead of `port`.
ResultCode BlockExchange(platform::SerialPort& port, int address, int function, int A, int N,
                         std::span<std::uint8_t> answer, int* answerLength = nullptr);

// tdz6000 framing: sends `request` (without its CRC) up to `attempts` times
// until an answer with a good CRC arrives within `timeoutMs`; the whole
// answer frame is left at the start of `answer`. The caller checks that the
// answer repeats the request's first three bytes.
ResultCode PrefixedExchange(platform::SerialPort& port, const QByteArray& request, int attempts, int timeoutMs,
                            std::span<std::uint8_t> answer);

// Sets the primary port's line speed when it differs (and notes the speed of
// the transaction for the alternative port). 210/212/214 for port failures,
// 200 for any other refusal (a speed the port cannot take).
ResultCode SetLineSpeed(platform::SerialPort& port, int speed);

// 210, 212, 214 or 200 for a port that could not be opened or set; 0 for none.
ResultCode resultOfPortError(platform::PortError error);

}  // namespace kwzlink
