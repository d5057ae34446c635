// Identification and current-state read of every controller type, on both
// protocols, against simulated controllers.
#include "link/transactions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/checksums.h"
#include "link/controllertypes.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/statedecode.h"
#include "sim/fault.h"
#include "tests/link/linkfixture.h"

using namespace kwzlink;
using linktest::LinkFixture;
using sim::FaultKind;

namespace {

// Relay numbers are 1-based. A type gets back only those not above its relay count: a map with 4
// relays keeps just 1 and 3, a 12-relay map keeps 1, 3, 8 and 12.
const QSet<int> kRelaysOn = {1, 3, 8, 12, 20};

// One state whose every field has a distinct value, so each decoded field can be checked. pv900kor
// differs in status (3 instead of 2) and in a core reading with no tenths, yet both statuses
// decode as running and as the " S T A R T " status text.
sim::ControllerState sampleState(const QString& model) {
  sim::ControllerState s;
  s.status = model == QLatin1String("pv900kor") ? 3 : 2;  // running
  s.program = 7;
  s.cycle = 3;
  s.stepIndex = 5;
  s.measuredChamber = 65.4;
  s.measuredCore = model == QLatin1String("pv900kor") ? 42.0 : 42.1;  // pv900kor: whole degrees
  s.measuredHumidity = 55;
  s.setChamber = 70;
  s.setCore = 45;
  s.setHumidity = 60;
  s.delta = 1.5;
  s.setCycleTime = {1, 30};
  s.cycleTime = {0, 20};
  // The state's relay array is 0-based, so relay 20 sets index 19.
  for (int r : kRelaysOn) s.relays[static_cast<std::size_t>(r - 1)] = true;
  s.productId = QStringLiteral("12345678");
  // The fields decode as date "2026-03-04" and time "05:06:07", so the first one is a two-digit
  // year.
  s.clock = {26, 3, 4, 5, 6, 7};
  s.clockRunning = false;
  // The positions, block count, extra byte and version below come back only on protocol 1. On
  // protocol 0 the test expects writePos 0 and an empty version.
  s.writePos = 300;
  s.readPos = 100;
  s.blockCount = 12;
  s.extraByte = 4;
  s.versionMajor = 1;
  // Major 1 and minor 5, followed by the block count 12, read back as " Wersja : 1.05 -> 12".
  s.versionMinor = 5;
  s.extraWords = {11, 22, 33, 44};
  return s;
}

// Gives how many relays each relay map decodes, to filter kRelaysOn. The return after the switch
// covers a value outside the listed enumerators.
int relayCount(RelayMapId map) {
  switch (map) {
    case RelayMapId::F:
    case RelayMapId::T:
      return 24;
    case RelayMapId::A:
      return 12;
    case RelayMapId::B:
    case RelayMapId::D:
      return 8;
    case RelayMapId::C:
      return 4;
    case RelayMapId::None:
      return 0;
  }
  return 0;
}

// Turns the record's 0-based relay flags into 1-based relay numbers, so they compare directly with
// kRelaysOn.
QSet<int> relaysOn(const CurrentStateRecord& r) {
  QSet<int> on;
  for (int i = 0; i < kRelayCount; ++i)
    if (r.relays[static_cast<std::size_t>(i)]) on.insert(i + 1);
  return on;
}

}  // namespace

class TransactionTest : public LinkFixture {
 protected:
  // Identification and current state as command 102 runs them.
  ResultCode identifyAndRead(int address, int protocol, CurrentStateRecord& record) {
    // Neither transaction below takes a protocol argument, so it is set on the link before both.
    link.protocol = protocol;
    const ResultCode id = IdentifyController(nullptr, port(), 1, address, 9600);
    // A failed identification returns its own code and the state read is not attempted.
    if (id != rc::Ok) return id;
    return ReadCurrentState(port(), address, 9600, record);
  }
};

// Every type of the table that reads its state through a memory block.
class EveryBlockType : public TransactionTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(EveryBlockType, DecodesWhatTheControllerReports) {
  // Protocol 0 pairs with the simulator's Memory controllers, protocol 1 with its Block ones.
  const auto [index, protocol] = GetParam();
  const ControllerType& type = ControllerTypeTable()[static_cast<std::size_t>(index)];
  const QString model = QString::fromLatin1(type.modelWord);
  sim::Controller& c = addController(4, model, protocol == 0 ? sim::Protocol::Memory : sim::Protocol::Block);
  c.setState(sampleState(model));

  CurrentStateRecord r;
  // The model word is streamed so a failure names the type that broke.
  ASSERT_EQ(identifyAndRead(4, protocol, r), rc::Ok) << type.modelWord;
  const QString typeText = IdentifiedTypeText(type);
  EXPECT_EQ(link.TypeText, typeText);
  EXPECT_EQ(r.typeText, typeText);
  EXPECT_EQ(r.productId, QStringLiteral("12345678"));
  EXPECT_EQ(r.program, 7);
  EXPECT_EQ(r.cycle, 3) << "cycle counted as the operator counts it";
  EXPECT_TRUE(r.running);
  // Only Full-family types decode a step index; all others leave it 0.
  EXPECT_EQ(r.stepIndex, type.family == Family::Full ? 5 : 0);
  EXPECT_EQ(r.measuredChamber, QStringLiteral("65.4"));
  EXPECT_EQ(r.measuredCore, model == QLatin1String("pv900kor") ? QStringLiteral("42.0") : QStringLiteral("42.1"));
  EXPECT_EQ(r.measuredHumidity, QStringLiteral("55"));
  EXPECT_EQ(r.setChamber, QStringLiteral("70"));
  EXPECT_EQ(r.setCore, QStringLiteral("45"));
  EXPECT_EQ(r.setHumidity, QStringLiteral("60"));
  EXPECT_FLOAT_EQ(r.delta, 1.5f);
  EXPECT_EQ(r.setCycleTime, QStringLiteral("01:30"));
  // Types with cycleTimeRemaining show the set time minus the elapsed one, 01:30 − 00:20 = 01:10;
  // the others show the elapsed 00:20.
  EXPECT_EQ(r.cycleTime, type.cycleTimeRemaining ? QStringLiteral("01:10") : QStringLiteral("00:20"));
  QSet<int> expectedRelays;
  // For example, map A keeps 1, 3, 8 and 12 and drops 20.
  for (int n : kRelaysOn)
    if (n <= relayCount(type.relays)) expectedRelays.insert(n);
  EXPECT_EQ(relaysOn(r), expectedRelays);
  EXPECT_EQ(r.date, QStringLiteral("2026-03-04"));
  EXPECT_EQ(r.time, QStringLiteral("05:06:07"));
  // pv900kor shows its extra words with one decimal: 11 reads "11.0" and 44 reads "44.0".
  if (model == QLatin1String("pv900kor")) {
    EXPECT_EQ(r.extra[0], QStringLiteral("11.0"));
    EXPECT_EQ(r.extra[3], QStringLiteral("44.0"));
  }
  if (protocol == 1) {
    EXPECT_EQ(r.writePos, 300);
    EXPECT_EQ(r.readPos, 100);
    EXPECT_EQ(r.blockCount, 12);
    EXPECT_EQ(r.extraByte, 4);
    EXPECT_EQ(r.version, QStringLiteral(" Wersja : 1.05 -> 12"));
  } else {
    EXPECT_EQ(r.writePos, 0);
    EXPECT_TRUE(r.version.isEmpty());
  }
  EXPECT_EQ(StatusText(r.typeText, r.status), QStringLiteral(" S T A R T "));
}

// Table rows 0 to 8 and 10, each on both protocols, give 20 cases; row 9 is not in this suite.
INSTANTIATE_TEST_SUITE_P(
    Types, EveryBlockType,
    ::testing::Combine(::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 10), ::testing::Values(0, 1)),
    [](const auto& info) {
      // Case names read "<modelWord>_protocol0" or "..._protocol1".
      return std::string(ControllerTypeTable()[static_cast<std::size_t>(std::get<0>(info.param))].modelWord) +
             "_protocol" + std::to_string(std::get<1>(info.param));
    });

TEST_F(TransactionTest, TumblerOnProtocol1HasItsOwnBlock) {
  sim::Controller& c = addController(6, QStringLiteral("pvn417"), sim::Protocol::Block);
  sim::ControllerState s = sampleState(QStringLiteral("pvn417"));
  // Status 2 reads back with bit 0x40 set and as running.
  s.status = 2;
  // Zone 2 selects zones[1] = {35, 85, 45}. Its first value becomes both measured and set core,
  // then come set chamber 85 and set humidity 45.
  s.zone = 2;
  s.zones[0] = {30, 80, 40};
  s.zones[1] = {35, 85, 45};
  // The counters come back as "I 03" and "II 09" in extra[2] and extra[3]. extra[0] repeats the
  // counter of the current zone.
  s.counterI = 3;
  s.counterII = 9;
  s.measuredChamber = 21;
  c.setState(s);
  CurrentStateRecord r;
  ASSERT_EQ(identifyAndRead(6, 1, r), rc::Ok);
  EXPECT_EQ(r.typeText, QStringLiteral("TYP: pvn417"));
  EXPECT_TRUE(r.running);
  EXPECT_EQ(r.status & 0x40, 0x40);
  EXPECT_EQ(r.cycle, 3);
  EXPECT_EQ(r.program, 7);
  EXPECT_EQ(r.measuredCore, QStringLiteral("35"));
  EXPECT_EQ(r.setCore, QStringLiteral("35"));
  EXPECT_EQ(r.setChamber, QStringLiteral("85"));
  EXPECT_EQ(r.setHumidity, QStringLiteral("45"));
  EXPECT_EQ(r.measuredChamber, QStringLiteral("21"));
  EXPECT_EQ(r.measuredHumidity, QStringLiteral("55"));
  EXPECT_EQ(r.extra[2], QStringLiteral("I 03"));
  EXPECT_EQ(r.extra[3], QStringLiteral("II 09"));
  EXPECT_EQ(r.extra[0], QStringLiteral("II 09"));
  EXPECT_EQ(r.setCycleTime, QStringLiteral("01:30"));
  EXPECT_EQ(r.cycleTime, QStringLiteral("00:20"));
  // Relays 12 and 20 of kRelaysOn do not come back from this block.
  EXPECT_EQ(relaysOn(r), (QSet<int>{1, 3, 8}));
  EXPECT_EQ(r.date, QStringLiteral("2026-03-04"));
  EXPECT_EQ(r.time, QStringLiteral("05:06:07"));
  // Zone one.
  c.updateState([](sim::ControllerState& st) { st.zone = 1; });
  ASSERT_EQ(ReadCurrentState(port(), 6, 9600, r), rc::Ok);
  EXPECT_EQ(r.measuredCore, QStringLiteral("30"));
  EXPECT_EQ(r.setChamber, QStringLiteral("80"));
  EXPECT_EQ(r.extra[0], QStringLiteral("I 03"));
  // The tumbler's register block is where it was asked for.
  EXPECT_EQ(c.requests().back().a, 0x1600);
}

TEST_F(TransactionTest, TumblerOnProtocol0ReadsLikeAnUnknownType) {
  sim::Controller& c = addController(6, QStringLiteral("pvn417"), sim::Protocol::Memory);
  c.setState(sampleState(QStringLiteral("pvn417")));
  CurrentStateRecord r;
  ASSERT_EQ(identifyAndRead(6, 0, r), rc::Ok);
  EXPECT_EQ(r.typeText, QStringLiteral("TYP: pvn417"));
  EXPECT_TRUE(relaysOn(r).isEmpty());
  EXPECT_EQ(r.date, QStringLiteral("\?\?-\?\?-\?\?"));
  EXPECT_EQ(r.time, QStringLiteral("**:**"));
  EXPECT_EQ(r.stepIndex, 0);
}

// The identification field is upper-case, yet the type text comes back lower-case, as in the
// full-stop test below.
TEST_F(TransactionTest, TypeInNoRowGetsTheGenericDecoding) {
  sim::ControllerConfig config;
  config.address = 9;
  config.type = QStringLiteral("TYP: xq100");
  config.typeField = QStringLiteral("TYP: XQ100");
  config.protocol = sim::Protocol::Memory;
  sim::Controller& c = line.add(config);
  c.setState(sampleState(QStringLiteral("xq100")));
  CurrentStateRecord r;
  ASSERT_EQ(identifyAndRead(9, 0, r), rc::Ok);
  EXPECT_EQ(r.typeText, QStringLiteral("TYP: xq100"));
  // A type text that matches no table row gives index -1.
  EXPECT_EQ(TypeIndex(r.typeText), -1);
  EXPECT_TRUE(relaysOn(r).isEmpty());
  // These are the same unknown-date and unknown-time texts as the literals in the tumbler test
  // above.
  EXPECT_EQ(r.date, kUnknownDate);
  EXPECT_EQ(r.time, kUnknownTime);
  EXPECT_EQ(r.measuredChamber, QStringLiteral("65.4"));
}

TEST_F(TransactionTest, IdentificationFieldWithAFullStop) {
  sim::ControllerConfig config;
  config.address = 4;
  config.type = QStringLiteral("pvx5300");
  // The full stop is dropped and the model is lowercased, giving "TYP: pvx5300".
  config.typeField = QStringLiteral("TYP: PVX5300.");
  line.add(config);
  link.protocol = 0;
  ASSERT_EQ(IdentifyController(nullptr, port(), 1, 4, 9600), rc::Ok);
  EXPECT_EQ(link.TypeText, QStringLiteral("TYP: pvx5300"));
}

TEST_F(TransactionTest, PrefixedControllerIdentifiesThenReadsItsOwnFrame) {
  sim::Controller& c = addController(2, QStringLiteral("tdz6000"), sim::Protocol::Block);
  sim::ControllerState s;
  s.clock = {26, 11, 2, 8, 9, 10};
  s.measuredChamber = 75.5;
  s.measuredCore = -3.2;
  s.smoke = 120.0;
  s.measuredHumidity = 7;
  s.program = 4;
  s.cycle = 2;
  s.stepIndex = 1;
  s.setChamber = 80.0;
  s.setCore = 70.0;
  s.setHumidity = 65;
  s.setCycleTime = {2, 15};
  s.cycleTime = {1, 2};
  s.cycleSeconds = 3;
  s.writePos = 520;
  s.readPos = 7;
  s.statusBits1 = 0x04;
  s.statusBits2 = 0x81;
  s.alarm = 12;
  s.relays[0] = s.relays[8] = s.relays[23] = true;
  c.setState(s);
  CurrentStateRecord r;
  ASSERT_EQ(identifyAndRead(2, 1, r), rc::Ok);
  // This type's text has no "TYP: " part, unlike the table types.
  EXPECT_EQ(link.TypeText, QStringLiteral("tdz6000"));
  EXPECT_EQ(r.typeText, QStringLiteral("tdz6000"));
  EXPECT_EQ(r.date, QStringLiteral("2026-11-02"));
  EXPECT_EQ(r.time, QStringLiteral("08:09:10"));
  EXPECT_EQ(r.measuredChamber, QStringLiteral("75.5"));
  EXPECT_EQ(r.measuredCore, QStringLiteral("-3.2"));
  EXPECT_EQ(r.extra[0], QStringLiteral("120.0"));
  // The humidity is right-aligned to two characters, so 7 reads " 7".
  EXPECT_EQ(r.measuredHumidity, QStringLiteral(" 7"));
  EXPECT_EQ(r.program, 4);
  EXPECT_EQ(r.cycle, 2);
  EXPECT_EQ(r.stepIndex, 1);
  EXPECT_EQ(r.setChamber, QStringLiteral("80.0"));
  EXPECT_EQ(r.setCore, QStringLiteral("70.0"));
  EXPECT_EQ(r.setHumidity, QStringLiteral("65"));
  EXPECT_EQ(r.setCycleTime, QStringLiteral("02:15"));
  // With cycleSeconds set, the cycle time gains seconds: 1, 2 and 3 read "01:02:03".
  EXPECT_EQ(r.cycleTime, QStringLiteral("01:02:03"));
  EXPECT_EQ(r.writePos, 520);
  EXPECT_EQ(r.readPos, 7);
  // The read position is right-aligned to three characters, so 7 reads "  7".
  EXPECT_EQ(r.version, QStringLiteral("TDZ:520, PC:  7"));
  EXPECT_TRUE(r.running);
  // Status stays 0 while running is still reported true.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.statusBits[0], 0x04);
  EXPECT_EQ(r.statusBits[1], 0x81);
  EXPECT_EQ(r.alarm, 12);
  EXPECT_EQ(relaysOn(r), (QSet<int>{1, 9, 24}));
  // A thawing room in step 1 shows air and smoke the other way round.
  link.tdzThawingMode = true;
  ASSERT_EQ(ReadCurrentState(port(), 2, 9600, r), rc::Ok);
  EXPECT_EQ(r.measuredChamber, QStringLiteral("120.0"));
  EXPECT_EQ(r.extra[0], QStringLiteral("75.5"));
}

TEST_F(TransactionTest, PrefixedAnswerForAnotherRequestIs320) {
  sim::Controller& c = addController(2, QStringLiteral("tdz6000"), sim::Protocol::Block);
  CurrentStateRecord r;
  link.protocol = 1;
  ASSERT_EQ(IdentifyController(nullptr, port(), 1, 2, 9600), rc::Ok);
  // A wrong acknowledgement on the state read gives UnknownDevice here, not BadAck as during
  // identification.
  c.injectFault({FaultKind::WrongAck, 0});
  EXPECT_EQ(ReadCurrentState(port(), 2, 9600, r), rc::UnknownDevice);
  EXPECT_EQ(ResultText(rc::UnknownDevice), QStringLiteral("Nieznane urządzenie"));
}

TEST_F(TransactionTest, FailedFirstBlockLeavesAZeroRecordAfterThreeAttempts) {
  sim::Controller& c = addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  c.setState(sampleState(QStringLiteral("pvx5300")));
  link.protocol = 0;
  ASSERT_EQ(IdentifyController(nullptr, port(), 1, 4, 9600), rc::Ok);
  CurrentStateRecord r;
  r.measuredCore = QStringLiteral("old");
  r.firstSeen = 46000.5;  // the monitor's own field survives
  // Clearing the requests first makes the count below cover only the state read.
  c.clearRequests();
  c.injectFault({FaultKind::BadCheck, 0});
  EXPECT_EQ(ReadCurrentState(port(), 4, 9600, r), rc::BadCheck);
  // Three requests for one call: the failing block is asked for three times before BadCheck is
  // returned.
  EXPECT_EQ(c.requests().size(), 3);
  // A failed first block empties the decoded fields and the type text, but leaves firstSeen
  // untouched.
  EXPECT_TRUE(r.measuredCore.isEmpty());
  EXPECT_TRUE(r.typeText.isEmpty());
  EXPECT_DOUBLE_EQ(r.firstSeen, 46000.5);
}

TEST_F(TransactionTest, FailedClockReadKeepsTheBlockValues) {
  sim::Controller& c = addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  c.setState(sampleState(QStringLiteral("pvx5300")));
  link.protocol = 0;
  ASSERT_EQ(IdentifyController(nullptr, port(), 1, 4, 9600), rc::Ok);
  // With the first block decoded and the clock read failing, the result is NoAnswer while the
  // block's values stay in the record.
  c.injectFault({FaultKind::NoAnswer, 0, 1});  // the state block gets through, the clock never
  CurrentStateRecord r;
  EXPECT_EQ(ReadCurrentState(port(), 4, 9600, r), rc::NoAnswer);
  EXPECT_EQ(r.measuredChamber, QStringLiteral("65.4"));
  EXPECT_TRUE(r.date.isEmpty());
}

TEST_F(TransactionTest, IdentificationPostsAProgressPairPerAttempt) {
  sim::Controller& c = addController(4, QStringLiteral("pvx5300"), sim::Protocol::Block);
  QList<std::pair<std::int64_t, std::int64_t>> got;
  // The receiver collects (wParam, lParam) of every posted message and checks that each is a
  // progress message.
  MessageReceiver progress([&](const PostedMessage& m) {
    EXPECT_EQ(m.message, msg::Progress);
    got.append({m.wParam, m.lParam});
  });
  link.protocol = 1;
  c.injectFault({FaultKind::NoAnswer, 2});
  ASSERT_EQ(IdentifyController(&progress, port(), 1, 4, 9600), rc::Ok);
  // The messages are posted, so the event loop has to run before `got` holds them.
  QCoreApplication::processEvents();
  // The text pointer travels as an integer in the message, so it is compared as one.
  const auto text = reinterpret_cast<std::intptr_t>(kEmptyProgressText);
  // Each of three attempts posts a counter with 1, then the empty-text pointer with 2; the
  // counters run 3, 4 and 5.
  const QList<std::pair<std::int64_t, std::int64_t>> expected = {{3, 1},    {text, 2}, {4, 1},
                                                                 {text, 2}, {5, 1},    {text, 2}};
  EXPECT_EQ(got, expected);
}

namespace {

// A line whose controller answers every request with the one frame it was
// given, at once: for answers the simulated controllers never give.
class CannedAnswerPort final : public platform::SerialPort {
 public:
  explicit CannedAnswerPort(QByteArray answer) : answer_(std::move(answer)) {}
  platform::PortError open() override { return platform::PortError::None; }
  void close() override {}
  bool isOpen() const override { return true; }
  QString name() const override { return QStringLiteral("canned"); }
  platform::PortError configure(int baud, int, platform::Parity) override {
    baud_ = baud;
    return platform::PortError::None;
  }
  int baud() const override { return baud_; }
  bool write(const QByteArray&) override {
    // Each write queues one more full copy of the answer, so writes with no read between them
    // stack copies in the input.
    input_ += answer_;
    return true;
  }
  bool drain() override { return true; }
  int outputPending() override { return 0; }
  int available() override { return static_cast<int>(input_.size()); }
  // Reads take bytes from the front and remove them, so a short read leaves the rest for the next
  // one.
  QByteArray read(int maxCount) override {
    const QByteArray out = input_.left(maxCount);
    input_.remove(0, out.size());
    return out;
  }
  void discardInput() override { input_.clear(); }
  void discardOutput() override {}
  // Always sleeps the whole wait, because no bytes ever arrive except through write.
  void waitForInput(int maxMs) override { Clock::current().sleepMs(maxMs); }
  bool waitForBytes(int count, int maxMs, const std::atomic<bool>*) override {
    // A short buffer costs the full wait before the answer is given.
    if (available() < count) Clock::current().sleepMs(maxMs);
    return available() >= count;
  }
  void setRts(bool) override {}
  void setRs485(bool) override {}

 private:
  QByteArray answer_;
  QByteArray input_;
  int baud_ = 9600;
};

}  // namespace

// An identification answer shorter than the usual one (a 40-character
// text) after a longer answer left the buffer full: the type is read from
// this answer's bytes alone, and this answer has no type field.
TEST_F(TransactionTest, ShortIdentificationReadsNothingLeftByAnEarlierAnswer) {
  addController(4, QStringLiteral("pvx5300"), sim::Protocol::Block);
  link.protocol = 1;
  // The simulated answer carries a type field, which fills the link's buffer and type text first.
  ASSERT_EQ(IdentifyController(nullptr, port(), 1, 4, 9600), rc::Ok);
  ASSERT_FALSE(link.TypeText.isEmpty());

  // One zero byte and a text padded to 40 characters, 41 bytes in all.
  QByteArray payload(1, '\0');
  payload.append(QByteArray("Sterownik komory wedzarniczej, seria 2 ").leftJustified(40, ' '));
  // The length counts the payload plus 3: 41 + 3 = 44, sent as a high byte 0 and a low byte 44.
  const int length = static_cast<int>(payload.size()) + 3;
  QByteArray answer = QByteArray::fromHex("0946");
  answer.append('\0');
  answer.append(static_cast<char>(length >> 8));
  answer.append(static_cast<char>(length & 0xFF));
  answer.append(payload);
  // The assembled frame goes through withCrc before the port serves it as the answer to every
  // request.
  CannedAnswerPort shortLine(withCrc(answer));
  EXPECT_EQ(IdentifyController(nullptr, shortLine, 2, 9, 9600), rc::Ok);
  // With no type field in this answer, the type text ends up empty instead of keeping the earlier
  // one.
  EXPECT_EQ(link.TypeText, QString());
}

TEST_F(TransactionTest, FailedIdentificationLeavesTypeTextAndGivesTheLastCode) {
  sim::Controller& c = addController(4, QStringLiteral("pvx5300"), sim::Protocol::Memory);
  link.protocol = 0;
  link.TypeText = QStringLiteral("TYP: before");
  c.injectFault({FaultKind::WrongAck, 0});
  EXPECT_EQ(IdentifyController(nullptr, port(), 1, 4, 9600), rc::BadAck);
  // Identification makes three attempts and returns the code of the last one.
  EXPECT_EQ(c.requests().size(), 3);
  EXPECT_EQ(link.TypeText, QStringLiteral("TYP: before"));
}

TEST_F(TransactionTest, StaleInterruptIsClearedWhenATransactionStarts) {
  addController(4, QStringLiteral("pvx372"), sim::Protocol::Memory);
  link.protocol = 0;
  // A request left over from before is cleared when the transaction starts, so identification
  // still succeeds.
  link.InterruptRequest = true;
  EXPECT_EQ(IdentifyController(nullptr, port(), 1, 4, 9600), rc::Ok);
}

TEST_F(TransactionTest, RefusedLineSpeedEndsBeforeAnyByte) {
  addController(4, QStringLiteral("pvx372"), sim::Protocol::Memory);
  link.protocol = 0;
  // A line speed of 0 for identification, or -1 for the state read, is refused with PortIoError.
  EXPECT_EQ(IdentifyController(nullptr, port(), 1, 4, 0), rc::PortIoError);
  CurrentStateRecord r;
  EXPECT_EQ(ReadCurrentState(port(), 4, -1, r), rc::PortIoError);
  // Nothing at all reaches the line for either refused call.
  EXPECT_TRUE(line.sent().isEmpty());
}

TEST_F(TransactionTest, ControllerAt19200NeedsTheLinkAt19200) {
  line.setLineSpeedEmulation(true);
  // With line-speed emulation on, a controller at 19200 does not answer a link set to 9600.
  addController(4, QStringLiteral("pvx372"), sim::Protocol::Block, 19200);
  link.protocol = 1;
  EXPECT_EQ(IdentifyController(nullptr, port(), 1, 4, 9600), rc::NoAnswer);
  EXPECT_EQ(IdentifyController(nullptr, port(), 1, 4, 19200), rc::Ok);
  // The successful call leaves the port configured at 19200.
  EXPECT_EQ(port().baud(), 19200);
}
