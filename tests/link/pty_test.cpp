// The link over pseudo-terminals against kwz-sim (started by the ctest
// fixture link_kwzsim with tests/data/link_plant_twelve_types.json): kwz state
// for every type, the fault kinds through the termios port, InterruptRequest,
// and a libmodbus master reading from the simulator.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <map>
#include <thread>

#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "platform/termiosport.h"
#include "platform/tracedport.h"
#include "tests/link/linkfixture.h"
#include "tests/link/qtprint.h"
#include "tests/support/testdirs.h"

using namespace kwzlink;

namespace {

// The simulator's line for a COM name is a path under KWZ_SIM_DIR/sim/.
QString line(const QString& name) { return qEnvironmentVariable("KWZ_SIM_DIR") + QStringLiteral("/sim/") + name; }

struct KwzRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the cli/kwz binary, optionally in workingDir, and waits up to 30 s. It returns the exit
// code and everything written to standard output and standard error.
KwzRun kwz(const QStringList& args, const QString& workingDir = {}) {
  QProcess p;
  if (!workingDir.isEmpty()) p.setWorkingDirectory(workingDir);
  p.start(testing_support::binary(QStringLiteral("cli/kwz")), args);
  p.waitForFinished(30000);
  return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QJsonObject state(const QString& com, int address, int protocol) {
  // A non-zero exit is recorded as a failure, but the output is still parsed. Output that is not a
  // JSON object gives an empty object, so later checks fail one by one.
  const KwzRun r =
      kwz({QStringLiteral("state"), QStringLiteral("--device"), line(com), QStringLiteral("--addr"),
           QString::number(address), QStringLiteral("--proto"), QString::number(protocol), QStringLiteral("--json")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out).object();
}

// Converts the 24 relay flags into 1-based numbers of the relays that are on. For example, [1, 0,
// 1, 0, ...] gives {1, 3}.
QList<int> relaysOn(const QJsonObject& o) {
  QList<int> on;
  const QJsonArray a = o.value(QStringLiteral("relays")).toArray();
  EXPECT_EQ(a.size(), 24);
  for (int i = 0; i < a.size(); ++i)
    if (a[i].toInt()) on.append(i + 1);
  return on;
}

class SimLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip marks the test skipped instead of failed when it runs outside the ctest fixture.
    if (qEnvironmentVariableIsEmpty("KWZ_SIM_DIR")) GTEST_SKIP() << "needs the ctest fixture link_kwzsim";
  }
};

}  // namespace

class KwzStateEveryType : public SimLine, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// The plant puts type row i at address i + 1: COM1 on protocol 0, COM2 on protocol 1.
TEST_P(KwzStateEveryType, DecodesTheType) {
  // index is a row of the type table from 0 to 10, and protocol is 0 or 1.
  const auto [index, protocol] = GetParam();
  const ControllerType& type = ControllerTypeTable()[static_cast<std::size_t>(index)];
  const QString model = QString::fromLatin1(type.modelWord);
  const QJsonObject o = state(protocol == 0 ? QStringLiteral("COM1") : QStringLiteral("COM2"), index + 1, protocol);
  EXPECT_EQ(o.value(QStringLiteral("typeText")).toString(), IdentifiedTypeText(type));
  EXPECT_EQ(o.value(QStringLiteral("result")).toInt(), 0);
  EXPECT_EQ(o.value(QStringLiteral("resultText")).toString(), QStringLiteral("Transmisja poprawna"));
  EXPECT_EQ(o.value(QStringLiteral("program")).toInt(), 7);
  EXPECT_EQ(o.value(QStringLiteral("cycle")).toInt(), 3);
  EXPECT_TRUE(o.value(QStringLiteral("running")).toBool());
  EXPECT_EQ(o.value(QStringLiteral("setCycleTime")).toString(), QStringLiteral("01:30"));

  const bool tumbler = type.family == Family::Tumbler;
  // The tumbler on protocol 1 has its own state layout, so its checks end the test early.
  if (tumbler && protocol == 1) {
    EXPECT_EQ(o.value(QStringLiteral("measuredCore")).toString(), QStringLiteral("35"));
    EXPECT_EQ(o.value(QStringLiteral("setChamber")).toString(), QStringLiteral("85"));
    EXPECT_EQ(o.value(QStringLiteral("measuredChamber")).toString(), QStringLiteral("21"));
    EXPECT_EQ(o.value(QStringLiteral("extra")).toArray().at(0).toString(), QStringLiteral("II 09"));
    EXPECT_EQ(o.value(QStringLiteral("statusText")).toString(), QStringLiteral("PRACA"));
    EXPECT_EQ(relaysOn(o), (QList<int>{1, 3, 8}));
    EXPECT_EQ(o.value(QStringLiteral("date")).toString(), QStringLiteral("2026-03-04"));
    return;
  }
  // The tumbler on protocol 0 reads like a type the table does not know.
  const RelayMapId map = tumbler ? RelayMapId::None : type.relays;
  // The relay map fixes how many relays are wired: F 24, A 12, B 8, C 4, and any other map 0. The
  // simulator switches on relays 1, 3, 8, 12 and 20. With map B (8 wired), the expected list is
  // {1, 3, 8}.
  const int wired = map == RelayMapId::F   ? 24
                    : map == RelayMapId::A ? 12
                    : map == RelayMapId::B ? 8
                    : map == RelayMapId::C ? 4
                                           : 0;
  QList<int> expected;
  for (int n : {1, 3, 8, 12, 20})
    if (n <= wired) expected.append(n);
  EXPECT_EQ(relaysOn(o), expected);
  EXPECT_EQ(o.value(QStringLiteral("productId")).toString(), QStringLiteral("12345678"));
  EXPECT_EQ(o.value(QStringLiteral("measuredChamber")).toString(),
            tumbler ? QStringLiteral("21.0") : QStringLiteral("65.4"));
  EXPECT_EQ(o.value(QStringLiteral("measuredCore")).toString(),
            model == QLatin1String("pv900kor") ? QStringLiteral("42.0") : QStringLiteral("42.1"));
  EXPECT_EQ(o.value(QStringLiteral("measuredHumidity")).toString(), QStringLiteral("55"));
  EXPECT_EQ(o.value(QStringLiteral("setCore")).toString(), QStringLiteral("45"));
  EXPECT_EQ(o.value(QStringLiteral("setChamber")).toString(), QStringLiteral("70"));
  EXPECT_EQ(o.value(QStringLiteral("setHumidity")).toString(), QStringLiteral("60"));
  EXPECT_DOUBLE_EQ(o.value(QStringLiteral("delta")).toDouble(), 1.5);
  EXPECT_EQ(o.value(QStringLiteral("stepIndex")).toInt(), type.family == Family::Full ? 5 : 0);
  EXPECT_EQ(o.value(QStringLiteral("cycleTime")).toString(),
            type.cycleTimeRemaining ? QStringLiteral("01:10") : QStringLiteral("00:20"));
  // Status 2 is "PRACA" in the tumbler's own texts.
  EXPECT_EQ(o.value(QStringLiteral("statusText")).toString(),
            tumbler ? QStringLiteral("PRACA") : QStringLiteral(" S T A R T "));
  // The date and time are decoded on protocol 1 for every type. On protocol 0 they are decoded
  // only for a type with a clock that is not the tumbler. Otherwise the placeholder texts appear.
  const bool clock = protocol == 1 || (!tumbler && type.clock != ClockKind::None);
  EXPECT_EQ(o.value(QStringLiteral("date")).toString(),
            clock ? QStringLiteral("2026-03-04") : QStringLiteral("\?\?-\?\?-\?\?"));
  EXPECT_EQ(o.value(QStringLiteral("time")).toString(), clock ? QStringLiteral("05:06:07") : QStringLiteral("**:**"));
  if (model == QLatin1String("pv900kor")) {
    EXPECT_EQ(o.value(QStringLiteral("extra")).toArray(), (QJsonArray{QStringLiteral("11.0"), QStringLiteral("22.0"),
                                                                      QStringLiteral("33.0"), QStringLiteral("44.0")}));
  }
  // These counters and the version text are checked only on protocol 1.
  if (protocol == 1) {
    EXPECT_EQ(o.value(QStringLiteral("writePos")).toInt(), 300);
    EXPECT_EQ(o.value(QStringLiteral("readPos")).toInt(), 100);
    EXPECT_EQ(o.value(QStringLiteral("blockCount")).toInt(), 12);
    EXPECT_EQ(o.value(QStringLiteral("extraByte")).toInt(), 4);
    EXPECT_EQ(o.value(QStringLiteral("version")).toString(), QStringLiteral(" Wersja : 1.05 -> 12"));
  }
}

// 11 table rows times 2 protocols give 22 instances, each named after its model word and protocol.
INSTANTIATE_TEST_SUITE_P(
    Types, KwzStateEveryType, ::testing::Combine(::testing::Range(0, 11), ::testing::Values(0, 1)),
    [](const auto& info) {
      return std::string(ControllerTypeTable()[static_cast<std::size_t>(std::get<0>(info.param))].modelWord) +
             "_protocol" + std::to_string(std::get<1>(info.param));
    });

TEST_F(SimLine, KwzStateOfTheLengthPrefixedType) {
  // Address 12 is one past the 11 table rows, so this type is checked on its own.
  const QJsonObject o = state(QStringLiteral("COM2"), 12, 1);
  EXPECT_EQ(o.value(QStringLiteral("typeText")).toString(), QStringLiteral("tdz6000"));
  EXPECT_EQ(o.value(QStringLiteral("date")).toString(), QStringLiteral("2026-11-02"));
  EXPECT_EQ(o.value(QStringLiteral("time")).toString(), QStringLiteral("08:09:10"));
  EXPECT_EQ(o.value(QStringLiteral("measuredChamber")).toString(), QStringLiteral("75.5"));
  EXPECT_EQ(o.value(QStringLiteral("measuredCore")).toString(), QStringLiteral("-3.2"));
  EXPECT_EQ(o.value(QStringLiteral("extra")).toArray().at(0).toString(), QStringLiteral("120.0"));
  EXPECT_EQ(o.value(QStringLiteral("cycleTime")).toString(), QStringLiteral("01:02:03"));
  EXPECT_EQ(o.value(QStringLiteral("version")).toString(), QStringLiteral("TDZ:520, PC:  7"));
  EXPECT_EQ(o.value(QStringLiteral("statusBits")).toArray(), (QJsonArray{4, 129}));
  EXPECT_EQ(o.value(QStringLiteral("alarm")).toInt(), 12);
  EXPECT_TRUE(o.value(QStringLiteral("running")).toBool());
  EXPECT_EQ(relaysOn(o), (QList<int>{1, 9, 24}));
}

// The identify command is checked four ways: a reachable controller, a silent address, a device
// path that does not exist, and --trace. A failure exits with 1 and prints the result code and its
// text on standard output.
TEST_F(SimLine, KwzIdentifyPrintsTheTypeOrTheResult) {
  KwzRun r = kwz({QStringLiteral("identify"), QStringLiteral("--device"), line(QStringLiteral("COM1")),
                  QStringLiteral("--addr"), QStringLiteral("8"), QStringLiteral("--proto"), QStringLiteral("0")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.trimmed(), QByteArray("TYP: pv900kor"));
  r = kwz({QStringLiteral("identify"), QStringLiteral("--device"), line(QStringLiteral("COM3")),
           QStringLiteral("--addr"), QStringLiteral("21"), QStringLiteral("--proto"), QStringLiteral("0")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(QString::fromUtf8(r.out.trimmed()), QStringLiteral("2 brak połączenia"));
  r = kwz({QStringLiteral("identify"), QStringLiteral("--device"), QStringLiteral("/dev/no-such-tty"),
           QStringLiteral("--addr"), QStringLiteral("1")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(QString::fromUtf8(r.out.trimmed()),
            QStringLiteral("212 Wybrany port komunikacyjny nie istnieje w tym systemie"));
  // --trace shows the bytes on standard error.
  r = kwz({QStringLiteral("identify"), QStringLiteral("--device"), line(QStringLiteral("COM2")),
           QStringLiteral("--addr"), QStringLiteral("1"), QStringLiteral("--trace")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.err.contains("-> 01 46 00 00 00 00")) << r.err.toStdString();
}

TEST_F(SimLine, KwzPortNumberGoesThroughWkwzIni) {
  testing_support::TempDir dir;
  // The ini file maps port 3 to the simulator's COM2 line. kwz must read it from its working
  // directory, which is why dir is passed as workingDir.
  testing_support::writeFile(dir.path(QStringLiteral("wkwz.ini")),
                             "[Porty]\nCOM3=" + line(QStringLiteral("COM2")).toLocal8Bit() + "\n");
  const KwzRun r = kwz({QStringLiteral("identify"), QStringLiteral("--port"), QStringLiteral("3"),
                        QStringLiteral("--addr"), QStringLiteral("1"), QStringLiteral("--proto"), QStringLiteral("1")},
                       dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(r.out.trimmed(), QByteArray("TYP: pvx372"));
}

// The fixture uses real reply time-outs and shorter flush and settle delays. TearDown resets the
// singleton so these timings do not leak into other tests.
class FaultsOverPty : public SimLine {
 protected:
  void SetUp() override {
    SimLine::SetUp();
    if (IsSkipped()) return;
    linktest::resetLink(link);
    link.ReplyUnit = 300;  // the fault cases wait out their time-outs for real
    link.FlushDelay = 20;
    link.SettleDelay = 50;
  }
  void TearDown() override { linktest::resetLink(link); }
  // One port per line, kept open from exchange to exchange as the program
  // keeps its ports: what a faulty controller sends after the link gave up
  // on it is then cleared by the next exchange, as on a real line.
  ResultCode exchange(const QString& com, int protocol, int address) {
    // Ports are keyed by COM name and opened once, on first use. TracedPort wraps the termios
    // port.
    auto& port = ports_[com];
    if (!port) {
      port = std::make_unique<platform::TracedPort>(std::make_unique<platform::TermiosPort>(line(com)));
      EXPECT_EQ(port->open(), platform::PortError::None);
      SetLineSpeed(*port, 9600);
    }
    link.protocol = protocol;
    // Protocol 0 reads 80 bytes at 0x0200 with a memory exchange. Protocol 1 reads 64 registers at
    // 0x0200 with a block exchange.
    if (protocol == 0) return MemoryExchange(*port, address, memcmd::Read, 0x0200, 80, {}, link.sharedBuffer());
    return BlockExchange(*port, address, blockfn::ReadRegisters, 0x0200, 64, link.sharedBuffer());
  }
  std::map<QString, std::unique_ptr<platform::SerialPort>> ports_;
  ControllerLink& link = ControllerLink::instance();
};

TEST_F(FaultsOverPty, EveryFaultKindGivesItsCode) {
  // Addresses 20.. of COM3 (protocol 0) and COM4 (protocol 1) each commit one
  // fault on every answer; 30 answers well; COM5/COM6 answer late.
  const struct {
    const char* com;
    int protocol;
    int address;
    ResultCode expected;
  } cases[] = {
      {"COM3", 0, 30, rc::Ok},
      {"COM3", 0, 20, rc::NoAnswer},
      {"COM3", 0, 21, rc::BadAck},
      {"COM3", 0, 22, rc::BadCheck},
      {"COM3", 0, 23, rc::ReadDataFailed},
      {"COM3", 0, 24, rc::BadAck},
      {"COM5", 0, 25, rc::NoAnswer},
      {"COM4", 1, 30, rc::Ok},
      {"COM4", 1, 20, rc::NoAnswer},
      {"COM4", 1, 21, rc::NoAnswer},
      {"COM4", 1, 22, rc::BadAck},
      {"COM4", 1, 23, rc::NoAnswer},
      {"COM4", 1, 24, rc::BadAck},
      {"COM6", 1, 25, rc::NoAnswer},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exchange(QString::fromLatin1(c.com), c.protocol, c.address), c.expected) << c.com << " " << c.address;
    // A controller whose acknowledgement was refused still sends its data;
    // on a half-duplex line nobody may talk before it is done.
    QThread::msleep(100);
  }
}

// The longer reply unit makes the wait on the silent address 20 far exceed the 200 ms before the
// flag is set. A result within 1000 ms therefore shows the wait ended on the flag, not on its
// time-out.
TEST_F(FaultsOverPty, InterruptEndsTheWaitAtOnce) {
  link.ReplyUnit = 1500;
  std::thread pressed([this] {
    QThread::msleep(200);
    link.InterruptRequest = true;
  });
  QElapsedTimer t;
  t.start();
  const ResultCode r = exchange(QStringLiteral("COM3"), 0, 20);
  const auto took = t.elapsed();
  // The thread is joined before the checks, so it has finished even when an assertion fails.
  pressed.join();
  EXPECT_EQ(r, rc::Interrupted);
  EXPECT_LT(took, 1000);
}

// A libmodbus master and the link read the same 125 registers from simulator address 2. The link's
// bytes, combined high byte first, must match libmodbus's words.
TEST_F(SimLine, LibmodbusMasterReadsTheSimulatorsRegisters) {
  modbus_t* ctx = modbus_new_rtu(line(QStringLiteral("COM2")).toLocal8Bit().constData(), 9600, 'N', 8, 2);
  ASSERT_NE(ctx, nullptr);
  modbus_set_slave(ctx, 2);
  ASSERT_EQ(modbus_connect(ctx), 0);
  // MODBUS_MAX_READ_REGISTERS is 125, the most one read may ask for.
  std::uint16_t regs[MODBUS_MAX_READ_REGISTERS] = {};
  ASSERT_EQ(modbus_read_input_registers(ctx, 0x0200, 125, regs), 125) << modbus_strerror(errno);
  std::uint16_t few[4] = {};
  // 0x0200 + 40 is register 0x0228, so few must equal regs[40] to regs[43].
  ASSERT_EQ(modbus_read_input_registers(ctx, 0x0200 + 40, 4, few), 4) << modbus_strerror(errno);
  // libmodbus enforces the Modbus limit the controllers' own reads go beyond.
  std::uint16_t many[128];
  // libmodbus rejects a count of 128 and returns -1.
  EXPECT_EQ(modbus_read_input_registers(ctx, 0x0200, 128, many), -1);
  modbus_close(ctx);
  modbus_free(ctx);

  // The same registers through the link: identical bytes, high byte first.
  ControllerLink& link = ControllerLink::instance();
  linktest::resetLink(link);
  link.protocol = 1;
  platform::TermiosPort port(line(QStringLiteral("COM2")));
  ASSERT_EQ(port.open(), platform::PortError::None);
  SetLineSpeed(port, 9600);
  // The port is opened after the libmodbus context is closed, so the two never share the line.
  ASSERT_EQ(BlockExchange(port, 2, blockfn::ReadRegisters, 0x0200, 125, link.sharedBuffer()), rc::Ok);
  for (int i = 0; i < 125; ++i)
    EXPECT_EQ((link.SharedBuffer[2 * static_cast<std::size_t>(i)] << 8) |
                  link.SharedBuffer[2 * static_cast<std::size_t>(i) + 1],
              regs[i])
        << i;
  // Register 0x0200 holds the status byte and a zero; the status is 2 (running).
  EXPECT_EQ(regs[0] >> 8, 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(few[i], regs[40 + i]);
  // The reset leaves protocol 0 and the default timings for the tests that follow.
  linktest::resetLink(link);
}
