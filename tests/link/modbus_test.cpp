// The block protocol's register read checked against Debian's libmodbus, an
// independent Modbus RTU implementation, over pseudo-terminals.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QThread>
#include <atomic>
#include <thread>

#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "platform/termiosport.h"
#include "tests/link/linkfixture.h"
#include "tests/link/ptypair.h"
#include "tests/link/qtprint.h"

using namespace kwzlink;

namespace {

// Opens a libmodbus RTU context on the given path at 9600 baud, no parity, 8 data bits and 2 stop
// bits, and sets the slave address. It returns null if the context cannot be made or cannot
// connect. A context that fails to connect is freed here, because the caller only sees null. A
// non-null result is connected, and the caller must close and free it.
modbus_t* rtu(const QString& path, int slave) {
  modbus_t* ctx = modbus_new_rtu(path.toLocal8Bit().constData(), 9600, 'N', 8, 2);
  if (!ctx) return nullptr;
  modbus_set_slave(ctx, slave);
  if (modbus_connect(ctx) != 0) {
    modbus_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

// Each case opens a fresh pty and lets libmodbus, as master, send one read-input-registers
// request. The test then checks that the link's block frame for the same address, register and
// count has exactly the same bytes. The cases cover a count of 1 and of 125, the highest slave
// address 247, and a register near the top of the 16-bit range.
TEST(ModbusFraming, RegisterReadRequestIsWhatLibmodbusSends) {
  const struct {
    int address, reg, count;
  } cases[] = {{1, 0x0200, 1}, {7, 0x0200, 125}, {31, 0x1600, 64}, {247, 0xFFF0, 2}, {0x11, 0x006B, 3}};
  for (const auto& c : cases) {
    linktest::Pty pty;
    ASSERT_TRUE(pty.ok());
    modbus_t* ctx = rtu(pty.path(), c.address);
    ASSERT_NE(ctx, nullptr);
    modbus_set_response_timeout(ctx, 0, 50'000);  // nobody answers: only the request matters
    std::uint16_t dest[125];
    // The read runs on its own thread because it blocks until the short response time-out while
    // this thread takes the request off the pty. dest is sized for the largest count, but it is
    // never filled because no answer comes.
    std::thread master([&] { modbus_read_input_registers(ctx, c.reg, c.count, dest); });
    // An RTU read request is 8 bytes: address, function, two register bytes, two count bytes and a
    // two-byte CRC. The wait is up to 2000 ms.
    const QByteArray sent = pty.receive(8, 2000);
    // The join comes before close and free, so the master thread is done with ctx before it is
    // released.
    master.join();
    modbus_close(ctx);
    modbus_free(ctx);
    // A read request carries no data, so the frame is built with an empty data part. Its bytes
    // include the CRC, so the comparison checks the checksum as well.
    const QByteArray ours = BlockFrame{
        static_cast<std::uint8_t>(c.address),
        blockfn::ReadRegisters,
        static_cast<std::uint16_t>(c.reg),
        static_cast<std::uint16_t>(c.count),
        {}}.bytes();
    EXPECT_EQ(sent, ours) << c.address << " " << c.reg << " " << c.count;
  }
}

namespace {

// A libmodbus RTU server answering input-register reads until stopped.
class ModbusServer {
 public:
  // Every register gets the value 0x1000 * (i % 16) + i, so neighbouring registers differ in both
  // bytes. For example, register 0x0201 holds 0x1201 and register 0x02FF holds 0xF2FF. The largest
  // value still fits in 16 bits.
  ModbusServer(const QString& path, int slave) {
    mapping_ = modbus_mapping_new(0, 0, 0, 0x300);
    for (int i = 0; i < 0x300; ++i)
      mapping_->tab_input_registers[i] = static_cast<std::uint16_t>(0x1000 * (i % 16) + i);
    // If the connection fails, no thread is started and ok() reports false. The destructor still
    // frees the mapping.
    ctx_ = rtu(path, slave);
    if (!ctx_) return;
    // Without an indication time-out, modbus_receive would wait for a request indefinitely. With
    // 100 ms it returns regularly, so the loop sees stop_ within about that time.
    modbus_set_indication_timeout(ctx_, 0, 100'000);
    thread_ = std::thread([this] {
      std::uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
      while (!stop_) {
        const int n = modbus_receive(ctx_, req);
        // A time-out or error gives n <= 0, and the loop just checks stop_ again. modbus_reply
        // answers from the mapping, or with an exception when the request is out of range.
        if (n > 0) modbus_reply(ctx_, req, n, mapping_);
      }
    });
  }
  // The order matters: set the flag, join, then close and free. The server thread uses ctx_ and
  // mapping_ until it has exited.
  ~ModbusServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (ctx_) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
    modbus_mapping_free(mapping_);
  }
  bool ok() const { return ctx_ != nullptr; }
  std::uint16_t reg(int i) const { return mapping_->tab_input_registers[i]; }

 private:
  modbus_mapping_t* mapping_ = nullptr;
  modbus_t* ctx_ = nullptr;
  // Atomic because the test thread writes it while the server thread reads it in its loop.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// The link's BlockExchange, acting as master, reads from a libmodbus server at address 9 across a
// pty cable. Every answer must be accepted, and every data word must match the server's mapping.
TEST(ModbusFraming, LibmodbusServerAnswersAreAcceptedByBlockExchange) {
  linktest::PtyCable cable;
  ASSERT_TRUE(cable.ok());
  ModbusServer server(cable.endA(), 9);
  ASSERT_TRUE(server.ok());

  ControllerLink& link = ControllerLink::instance();
  linktest::resetLink(link);
  // Protocol 1 selects the block protocol on the shared link singleton.
  link.protocol = 1;
  platform::TermiosPort port(cable.endB());
  ASSERT_EQ(port.open(), platform::PortError::None);
  ASSERT_EQ(SetLineSpeed(port, 9600), rc::Ok);
  for (int count : {1, 2, 64, 124, 125}) {
    // Each read is centred on 0x0200. For count 125, first is 0x0200 - 62 = 0x01C2 and the last
    // register is 0x023E. Both lie inside the 0x300 registers of the mapping.
    const int first = 0x0200 - count / 2;
    ASSERT_EQ(BlockExchange(port, 9, blockfn::ReadRegisters, first, count, link.sharedBuffer()), rc::Ok) << count;
    // The data words arrive high byte first and stay in that order.
    for (int i = 0; i < count; ++i) {
      const std::uint16_t want = server.reg(first + i);
      EXPECT_EQ(link.SharedBuffer[static_cast<std::size_t>(2 * i)], want >> 8) << count << " " << i;
      EXPECT_EQ(link.SharedBuffer[static_cast<std::size_t>(2 * i + 1)], want & 0xFF) << count << " " << i;
    }
  }
  // Beyond the Modbus limit the server answers with an exception, which is
  // no register answer: nothing is accepted.
  link.ReplyUnit = 150;
  // A count of 126 is one past the 125 that the earlier loop reads successfully.
  EXPECT_EQ(BlockExchange(port, 9, blockfn::ReadRegisters, 0, 126, link.sharedBuffer()), rc::NoAnswer);
  // Resetting keeps the singleton's protocol and reply unit from carrying over into later tests.
  linktest::resetLink(link);
}
