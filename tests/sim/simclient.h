#pragma once

#include <gtest/gtest.h>

#include <QByteArray>

#include "common/clock.h"
#include "sim/simport.h"

// The PC's side of a simulated line, written out by hand for the simulator's
// own tests: frames as the controllers expect them and a patient reader.
namespace simtest {

// 15-byte protocol-0 request.
QByteArray memoryRequest(int address, int command, int a, int n);
// 8-byte protocol-1 request header with its CRC.
QByteArray blockRequest(int address, int function, int a, int n);
// tdz6000 request: header, data, CRC.
QByteArray prefixedRequest(int address, int function, int subCode, const QByteArray& data = {});

// Sends a protocol-0 frame the way the ninth-bit line wants it: bytes 0-1
// with mark parity, the rest with space parity, one stop bit.
void sendMemory(sim::SimPort& port, const QByteArray& frame, int baud = 9600);
// Sends bytes with 2 stop bits and no parity (protocol 1, tdz6000).
void sendPlain(sim::SimPort& port, const QByteArray& bytes, int baud = 9600);
// Reads until `count` bytes have come or `maxMs` of Clock time has passed.
QByteArray collect(sim::SimPort& port, int count, int maxMs = 1500);
// Everything that arrives within `ms` of Clock time.
QByteArray collectFor(sim::SimPort& port, int ms);

QByteArray bytes(std::initializer_list<int> values);

// A whole protocol-0 write (command 15): frame, acknowledgement, data with
// their check byte, confirmation. True when the controller confirmed it.
bool writeMemory(sim::SimPort& port, int address, int a, const QByteArray& data);
// A protocol-0 read (command 10): the N data bytes when the acknowledgement
// and the data's check byte are right, empty otherwise.
QByteArray readMemory(sim::SimPort& port, int address, int a, int n);
// The command telegram (guards, command, argument) written at 0x14EB.
bool sendTelegram(sim::SimPort& port, int address, int command, int argument);

// A line with a port open on it, under a virtual clock.
class LineTest : public ::testing::Test {
 protected:
  TestClock clock;
  ScopedClock scoped{&clock};
  sim::Line line;
  sim::SimPort port{line};

  void SetUp() override { ASSERT_EQ(port.open(), platform::PortError::None); }
};

}  // namespace simtest
