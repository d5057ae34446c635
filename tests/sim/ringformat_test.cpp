// The ring's words and records against the layouts, built by hand, and the
// dumps in tests/data against both the hand-built bytes and the simulator.
#include "sim/ringformat.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

#include "common/clock.h"
#include "sim/line.h"
#include "tests/sim/handbuilt.h"
#include "tests/support/testdirs.h"

using namespace sim;

namespace {

// Spaced lowercase hex, so that a failed comparison prints the bytes themselves rather than raw
// characters.
QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')); }

// Where two images first differ, for a readable failure.
QString firstDifference(const QByteArray& got, const QByteArray& want) {
  // Sizes are checked first because the loop below indexes `want` by positions in `got`, and a
  // shorter `want` would be read past its end.
  if (got.size() != want.size()) return QStringLiteral("size %1 != %2").arg(got.size()).arg(want.size());
  // At the first differing byte i, it reports the word i / 4 and 16 bytes from that word's start
  // in both images. For example, i = 9 gives word 2 and bytes 8 to 23.
  for (int i = 0; i < got.size(); ++i)
    if (got[i] != want[i])
      return QStringLiteral("byte %1 (word %2): got %3, want %4")
          .arg(i)
          .arg(i / 4)
          .arg(hexOf(got.mid(i / 4 * 4, 16)), hexOf(want.mid(i / 4 * 4, 16)));
  // Empty means the images are identical; callers test isEmpty() and stream the text only when it
  // is not.
  return {};
}

}  // namespace

// The encoder's sample words are checked against literal bytes and against handbuilt::sample. The
// literal rows also pin the hand builder, so the two cannot drift apart together.
TEST(RingFormat, SampleWords) {
  struct Case {
    int humidity, core, chamber;
    QByteArray want;
  };
  // Each row holds humidity, core and chamber, and the four bytes expected from ring::sampleWord
  // for them.
  const Case cases[] = {
      {45, 20, 20, handbuilt::hex("4B40A014")},
      {0, 0, 0, handbuilt::hex("40000000")},
      {100, -1, -15, handbuilt::sample(100, -1, -15)},
      {127, 1023, -1023, handbuilt::sample(127, 1023, -1023)},
      // Beyond the fields: the magnitude held at 1023, the humidity at 127.
      {150, 5000, -2000, handbuilt::sample(127, 1023, -1023)},
      // A probe without reading: sign and the largest magnitude.
      {50, ring::kMissingReading, 30, handbuilt::sample(50, -1023, 30)},
  };
  for (const Case& c : cases) {
    // The trace carries the row's three inputs, so a failure names the row that produced it.
    SCOPED_TRACE(testing::Message() << c.humidity << " " << c.core << " " << c.chamber);
    EXPECT_EQ(hexOf(ring::sampleWord(c.humidity, c.core, c.chamber)), hexOf(c.want));
  }
  // A negative zero does not exist on the wire.
  EXPECT_EQ(ring::sampleWord(0, 0, 0), ring::sampleWord(0, -0, 0));
  // The core field sits before the chamber field.
  EXPECT_EQ(hexOf(ring::sampleWord(0, 1, 0)), hexOf(handbuilt::hex("40000800")));
  // Each field set to 1 on its own against the all-zero word 40000000 (the core case just above,
  // the chamber here, the humidity next) shows where that field's lowest bit lands. A shifted
  // field fails here and not only in mixed values.
  EXPECT_EQ(hexOf(ring::sampleWord(0, 0, 1)), hexOf(handbuilt::hex("40000001")));
  EXPECT_EQ(hexOf(ring::sampleWord(1, 0, 0)), hexOf(handbuilt::hex("40400000")));
}

// Two event words and the headers are pinned as literal bytes, and the largest shown event values
// are checked against the hand builder.
TEST(RingFormat, EventWordsAndHeaders) {
  EXPECT_EQ(hexOf(ring::eventWord(8, 0)), QStringLiteral("c8 00 00 00"));
  EXPECT_EQ(hexOf(ring::eventWord(31, 255)), hexOf(handbuilt::event(31, 255)));
  EXPECT_EQ(hexOf(ring::eventWord(4, 7)), QStringLiteral("c4 00 00 07"));

  // The expected bytes show 41 as 0x29 in byte 7, and each digit of the product string as its own
  // byte 01 to 08 in the last eight bytes.
  EXPECT_EQ(hexOf(ring::headerRecord({41, QStringLiteral("12345678"), false})),
            QStringLiteral("a0 00 00 00 00 00 00 29 01 02 03 04 05 06 07 08"));
  // A large first value and the flag set to true are compared with handbuilt::header, not with
  // literals.
  EXPECT_EQ(hexOf(ring::headerRecord({0xFEDC, QStringLiteral("90000009"), true})),
            hexOf(handbuilt::header(0xFEDC, "90000009", true)));
  // Anything but a digit is written as 0.
  EXPECT_EQ(ring::headerRecord({1, QStringLiteral("12x4"), false}).mid(8), handbuilt::hex("0102000400000000"));
}

// Each row lists a handbuilt::Cycle in the order the loop copies it into ring::CycleFields. In the
// rows that set one field alone, 2000 serves as the year's zero and 2127 as its largest value.
TEST(RingFormat, CycleRecordsFieldByField) {
  const handbuilt::Cycle cases[] = {
      {1, 0, 0, 2026, 3, 17, 8, 0, 7, 0, 1, 50, 40, 60, 0, 3},
      // Every field at its largest value, then each alone: a field that
      // spills into its neighbour shows.
      {31, 127, 63, 2127, 31, 31, 31, 63, 63, 31, 255, 127, 511, 511, 127, 63},
      {31, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 127, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 63, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 63, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 63, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 511, 0, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 511, 0, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0},
      {0, 0, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 63},
  };
  // The same values reach the encoder through CycleFields and the builder through
  // handbuilt::Cycle, two separate structures, so a field swapped in either one shows.
  for (const handbuilt::Cycle& c : cases) {
    ring::CycleFields f;
    f.phase = c.phase;
    f.elapsedHours = c.elapsedHours;
    f.elapsedMinutes = c.elapsedMinutes;
    f.year = c.year;
    f.month = c.month;
    f.day = c.day;
    f.hour = c.hour;
    f.minute = c.minute;
    f.program = c.program;
    f.cycleField = c.cycleField;
    f.interval = c.interval;
    f.setHumidity = c.setHumidity;
    f.setCore = c.setCore;
    f.setChamber = c.setChamber;
    f.setHours = c.setHours;
    f.setMinutes = c.setMinutes;
    const QByteArray r = ring::cycleRecord(f);
    // ASSERT, so a record of the wrong length stops the test before the hex comparison below.
    ASSERT_EQ(r.size(), 16);
    EXPECT_EQ(hexOf(r), hexOf(handbuilt::cycle(c)));
    // The top three bits of the first byte mark the record kind. A header starts with a0 above,
    // whose top bits are 0b101.
    EXPECT_EQ(static_cast<std::uint8_t>(r[0]) >> 5, 0b100);  // a cycle record, never a header
  }
  // The first row is also pinned as literal bytes, which checks the hand builder itself rather
  // than only encoder against builder.
  EXPECT_EQ(hexOf(handbuilt::cycle(cases[0])), QStringLiteral("81 00 01 a1 c5 00 0e 00 00 00 40 19 0a 07 80 03"));
}

// --- the dumps in tests/data --------------------------------------------------

namespace {

// A file name under tests/data, paired with the function that builds the bytes the file must hold.
struct Dump {
  const char* file;
  std::function<QByteArray()> build;
};

}  // namespace

// The dumps are the hand-built bytes. KWZ_WRITE_SIM_DUMPS=1 writes them anew
// (after a deliberate change of a layout, with the .txt files to match).
TEST(Dumps, InTestDataAreTheHandBuiltOnes) {
  const Dump dumps[] = {{"ring_one_process.log", handbuilt::ringOneProcess},
                        {"ring_wrapped.log", handbuilt::ringWrapped},
                        {"pages_one_process.bin", handbuilt::pagesOneProcess}};
  for (const Dump& d : dumps) {
    SCOPED_TRACE(d.file);
    // With KWZ_WRITE_SIM_DUMPS set, the file is overwritten before it is read, so the byte
    // comparison then passes; the .txt check below still applies.
    const QString path = testing_support::dataFile(QString::fromLatin1(d.file));
    if (qEnvironmentVariableIsSet("KWZ_WRITE_SIM_DUMPS")) testing_support::writeFile(path, d.build());
    const QByteArray file = testing_support::readFile(path);
    // gtest evaluates the streamed message only when the check fails, so the second
    // firstDifference call costs nothing on success.
    EXPECT_TRUE(firstDifference(file, d.build()).isEmpty()) << firstDifference(file, d.build()).toStdString();
    // The path is copied because replace() works in place. The trailing lowercase extension
    // becomes .txt, so ring_wrapped.log needs ring_wrapped.txt beside it.
    EXPECT_TRUE(QFileInfo::exists(
        QString(path).replace(QRegularExpression(QStringLiteral("\\.[a-z]+$")), QStringLiteral(".txt"))));
  }
  // Both ring images are 32768 bytes; the pages dump's size is not checked here.
  EXPECT_EQ(handbuilt::ringOneProcess().size(), 32768);
  EXPECT_EQ(handbuilt::ringWrapped().size(), 32768);
}

namespace {

// The fixture puts a TestClock at 2026-03-17 08:00 in force for the test, with a Line to hold the
// controllers.
class Recorded : public ::testing::Test {
 protected:
  TestClock clock{DateTime::fromParts(2026, 3, 17, 8, 0).value()};
  // It is declared after `clock` so that it is built after it and torn down before it; the
  // ScopedClock never points at a destroyed clock.
  ScopedClock scoped{&clock};
  Line line;

  // The returned controller is a reference into `line`, valid for the test's lifetime. Its clock
  // is set from the test clock at the moment of the call.
  Controller& controller(const char* type, Protocol protocol, const QString& product) {
    Controller& c = line.add(controllerConfig(1, QString::fromLatin1(type), protocol));
    // A test that moves the clock before calling this (as the wrapped and pages tests do) gets a
    // controller whose clock starts at that later time.
    c.updateState([&](ControllerState& s) {
      s.clock = SimClock::fromDateTime(clock.now());
      s.clockRunning = true;
      s.productId = product;
    });
    return c;
  }
  // Lets the controller run (its clock goes with the ticks) until `t`.
  void runUntil(const DateTime& t) { clock.advance(t.ms() - clock.now().ms()); }
};

}  // namespace

TEST_F(Recorded, OneProcessIsTheDumpByteForByte) {
  Controller& c = controller("pvx5300", Protocol::Block, QStringLiteral("12345678"));
  c.setRecorder(handbuilt::ringOneProcessSettings());
  // process() returns an empty string on success and a message otherwise.
  ASSERT_EQ(c.process(QStringLiteral("start 7")), QString());
  runUntil(DateTime::fromParts(2026, 3, 17, 8, 30).value());
  const QByteArray image = c.registrationImage();
  EXPECT_TRUE(firstDifference(image, handbuilt::ringOneProcess()).isEmpty())
      << firstDifference(image, handbuilt::ringOneProcess()).toStdString();
  EXPECT_EQ(image, testing_support::readFile(testing_support::dataFile(QStringLiteral("ring_one_process.log"))));

  // The pointers: 22 words written from the first word of the ring.
  const ControllerState s = c.state();
  // writePos is a byte address. 22 words from the ring's start at byte 8192 give 8192 + 88 = 8280.
  EXPECT_EQ(s.writePos, 8192 + 22 * 4);
  EXPECT_EQ(s.readPos, 0);
  EXPECT_EQ(s.blockCount, 22);
  // The process ended at 08:05 (p.end below), so by 08:30 the controller reports its stopped
  // status.
  EXPECT_EQ(s.status, c.profile().stoppedStatus);

  // The ground truth says the same in plain terms.
  const QList<RecordedProcess> truth = c.recorded();
  ASSERT_EQ(truth.size(), 1);
  const RecordedProcess& p = truth[0];
  EXPECT_EQ(p.sequence, 41);
  EXPECT_EQ(p.productId, QStringLiteral("12345678"));
  EXPECT_EQ(p.program, 7);
  EXPECT_EQ(p.start, DateTime::fromParts(2026, 3, 17, 8, 0).value());
  EXPECT_EQ(p.end, DateTime::fromParts(2026, 3, 17, 8, 5).value());
  // Temperatures are in tenths: the first sample's 20 and 20 appear as 200 and 200. Elapsed starts
  // again at 0 at 08:03, where event 2 begins cycle 2.
  struct Want {
    int minute, event, cycle, chamber, core, humidity, setChamber, elapsed;
  };
  const Want want[] = {{0, 1, 1, 200, 200, 45, 60, 0}, {1, 0, 1, 600, 400, 50, 60, 1}, {2, 0, 1, 600, 500, 50, 60, 2},
                       {3, 2, 2, 600, 550, 50, 95, 0}, {4, 0, 2, 950, 750, 30, 95, 1}, {5, 3, 2, 950, 850, 30, 95, 2}};
  ASSERT_EQ(p.samples.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const RecordedSample& r = p.samples[static_cast<qsizetype>(i)];
    EXPECT_EQ(r.time, DateTime::fromParts(2026, 3, 17, 8, want[i].minute).value());
    EXPECT_EQ(r.event, want[i].event);
    EXPECT_EQ(r.cycle, want[i].cycle);
    EXPECT_EQ(r.chamberTenths, want[i].chamber);
    EXPECT_EQ(r.coreTenths, want[i].core);
    EXPECT_EQ(r.humidity, want[i].humidity);
    EXPECT_EQ(r.setChamber, want[i].setChamber);
    EXPECT_EQ(r.elapsedMinutes, want[i].elapsed);
    EXPECT_EQ(r.setMinutes, r.cycle == 1 ? 3 : 2);
    EXPECT_TRUE(r.inMemory);
  }
  const QList<RecordedEvent> events{{DateTime::fromParts(2026, 3, 17, 8, 0).value(), 1, 0},
                                    {DateTime::fromParts(2026, 3, 17, 8, 3).value(), 2, 0},
                                    {DateTime::fromParts(2026, 3, 17, 8, 5).value(), 3, 0}};
  EXPECT_EQ(p.events, events);
}

// The write position starts two words before the end of the ring, so the first record wraps to
// byte 8192, which is word 2048.
TEST_F(Recorded, ARecordAcrossTheEndOfTheRing) {
  Controller& c = controller("pvx5300", Protocol::Memory, QStringLiteral("12345678"));
  c.updateState([](ControllerState& s) { s.writePos = 32768 - 8; });  // word 8190
  c.setRecorder(handbuilt::ringOneProcessSettings());
  ASSERT_EQ(c.process(QStringLiteral("start 7")), QString());
  // Running to 08:01:30 records the samples of 08:00 and 08:01.
  runUntil(DateTime::fromParts(2026, 3, 17, 8, 1, 30).value());
  // The header takes words 8190, 8191, 2048 and 2049; the rest follows.
  const QByteArray want =
      handbuilt::image(handbuilt::header(41, "12345678", false) +
                           handbuilt::cycle({1, 0, 0, 2026, 3, 17, 8, 0, 7, 0, 1, 50, 40, 60, 0, 3}) +
                           handbuilt::event(1) + handbuilt::sample(45, 20, 20) + handbuilt::sample(50, 40, 60),
                       32768 - 8);
  const QByteArray image = c.registrationImage();
  EXPECT_TRUE(firstDifference(image, want).isEmpty()) << firstDifference(image, want).toStdString();
  // Header 4 words, cycle record 4, event 1 and two samples make 11 words. Two of them sit at
  // words 8190 and 8191, so 9 follow byte 8192, giving 8192 + 36.
  EXPECT_EQ(c.state().writePos, 8192 + 9 * 4);
  // Protocol 0 reads it where it is.
  EXPECT_EQ(c.peekMemory(32768 - 8, 8), want.mid(32768 - 8, 8));
}

// The clock is moved before the controller is added, so the controller's clock starts on
// 2026-02-27 at 22:00 and runs for several days.
TEST_F(Recorded, WrappedRingIsTheDumpByteForByte) {
  clock.setNow(DateTime::fromParts(2026, 2, 27, 22, 0).value());
  Controller& c = controller("pvx372", Protocol::Memory, QStringLiteral("87654321"));
  c.setRecorder(handbuilt::ringWrappedSettings());
  runUntil(DateTime::fromParts(2026, 3, 4, 16, 36, 30).value());
  const QByteArray image = c.registrationImage();
  EXPECT_TRUE(firstDifference(image, handbuilt::ringWrapped()).isEmpty())
      << firstDifference(image, handbuilt::ringWrapped()).toStdString();
  EXPECT_EQ(image, testing_support::readFile(testing_support::dataFile(QStringLiteral("ring_wrapped.log"))));

  const QList<RecordedProcess> truth = c.recorded();
  ASSERT_EQ(truth.size(), 3);
  EXPECT_EQ(truth[0].sequence, 9);
  EXPECT_EQ(truth[1].sequence, 10);
  EXPECT_EQ(truth[1].productId, QStringLiteral("87654321"));
  EXPECT_EQ(truth[2].sequence, 11);
  EXPECT_FALSE(truth[2].end.has_value());
  // The first process's oldest samples are gone, its newest are still there.
  EXPECT_FALSE(truth[0].samples.first().inMemory);
  EXPECT_TRUE(truth[0].samples.last().inMemory);
  EXPECT_TRUE(std::all_of(truth[1].samples.cbegin(), truth[1].samples.cend(),
                          [](const RecordedSample& s) { return s.inMemory; }));
  // Scale flag: 70 °C recorded as 350 units of 0.2 °C, read back as 70.0.
  EXPECT_EQ(truth[0].samples[5].chamberTenths, 700);
}

// Pages are read one by one from 1; pages 0 and 4 hold nothing written and read as 264 bytes of
// 0xFF.
TEST_F(Recorded, PagesAreTheDumpByteForByte) {
  clock.setNow(DateTime::fromParts(2026, 5, 4, 6, 0).value());
  Controller& c = controller("tdz6000", Protocol::Block, QStringLiteral("00000000"));
  c.setRecorder(handbuilt::pagesOneProcessSettings());
  ASSERT_EQ(c.process(QStringLiteral("start")), QString());
  struct Step {
    int hour, minute;
    const char* command;
  };
  for (const Step& s : {Step{6, 20, "pause"}, Step{6, 26, "restart"}, Step{6, 40, "alarm 7"}, Step{6, 44, "restart"}}) {
    runUntil(DateTime::fromParts(2026, 5, 4, s.hour, s.minute).value());
    ASSERT_EQ(c.process(QString::fromLatin1(s.command)), QString()) << s.command;
  }
  runUntil(DateTime::fromParts(2026, 5, 4, 9, 0).value());
  QByteArray pages;
  for (int p = 1; p <= 3; ++p) pages += c.registrationPage(p);
  EXPECT_TRUE(firstDifference(pages, handbuilt::pagesOneProcess()).isEmpty())
      << firstDifference(pages, handbuilt::pagesOneProcess()).toStdString();
  EXPECT_EQ(c.registrationPage(4), QByteArray(264, '\xFF'));
  EXPECT_EQ(c.registrationPage(0), QByteArray(264, '\xFF'));
  const ControllerState s = c.state();
  // After three pages writePos is 3, so for this model it counts pages rather than bytes.
  EXPECT_EQ(s.writePos, 3);
  EXPECT_EQ(s.readPos, 0);

  const QList<RecordedProcess> truth = c.recorded();
  ASSERT_EQ(truth.size(), 1);
  const RecordedProcess& p = truth[0];
  EXPECT_EQ(p.sequence, 300);
  EXPECT_EQ(p.samples.size(), 51);
  EXPECT_EQ(p.end, DateTime::fromParts(2026, 5, 4, 7, 40).value());
  QList<int> events;
  for (const RecordedSample& r : p.samples) events << r.event;
  QList<int> want{1};
  // With a sample every 2 minutes from 06:00, index i falls at 06:00 + 2i. Event 1 is at 06:00.
  // Ten zeros run to 06:20. Pause (4) covers 06:22 to 06:26. Seven zeros run to 06:40. Alarm 7
  // appears as 107 at 06:42 and 06:44. Twenty-eight zeros run to 07:40, the end: 51 samples in
  // all.
  want << QList<int>(10, 0) << QList<int>(3, 4) << QList<int>(7, 0) << QList<int>(2, 107) << QList<int>(28, 0);
  EXPECT_EQ(events, want);
  // 07:00 is the first sample of cycle 2; the pages count its elapsed time from 0.
  EXPECT_EQ(p.samples[30].time, DateTime::fromParts(2026, 5, 4, 7, 0).value());
  EXPECT_EQ(p.samples[30].cycle, 2);
  EXPECT_EQ(p.samples[30].elapsedMinutes, 0);
  EXPECT_EQ(p.samples[29].elapsedMinutes, 58);
  // 07:02 is the first sample after cycle 2's opening sample; the values checked here are its own.
  EXPECT_EQ(p.samples[31].smokeTenths, 1000);
  EXPECT_EQ(p.samples[31].setCore, 72);
}
