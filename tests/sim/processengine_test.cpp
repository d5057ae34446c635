// The process engine over virtual time: what a controller does and records
// when it runs programs and meets pauses, alarms, STOP, power failures, set
// value changes and broken probes.
#include "sim/processengine.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "common/clock.h"
#include "sim/line.h"
#include "sim/pageformat.h"
#include "sim/ringformat.h"

using namespace sim;

namespace {

constexpr std::int64_t kMinute = 60'000;

DateTime at(int hour, int minute) { return DateTime::fromParts(2026, 6, 10, hour, minute).value(); }

class Engine : public ::testing::Test {
 protected:
  TestClock clock{at(10, 0)};
  ScopedClock scoped{&clock};
  Line line;

  Controller& controller(const char* type, const RecorderSettings& s, double clockRate = 1.0) {
    ControllerConfig config = controllerConfig(1, QString::fromLatin1(type), Protocol::Block);
    config.clockRate = clockRate;
    Controller& c = line.add(config);
    c.updateState([&](ControllerState& st) {
      st.clock = SimClock::fromDateTime(clock.now());
      st.clockRunning = true;
      st.productId = QStringLiteral("31415926");
    });
    c.setRecorder(s);
    return c;
  }
  void runUntil(const DateTime& t) { clock.advance(t.ms() - clock.now().ms()); }
  void command(Controller& c, const DateTime& t, const char* text) {
    runUntil(t);
    ASSERT_EQ(c.process(QString::fromLatin1(text)), QString()) << text;
  }
};

// The ring from its first word to the erased words after the newest, as
// kinds: H header, C cycle record, S sample, E<code>/<detail> event.
QStringList kinds(const QByteArray& image) {
  QStringList out;
  for (int w = 2048; w < 8192;) {
    const auto b0 = static_cast<std::uint8_t>(image[w * 4]);
    switch (b0 >> 6) {
      case 0b00:
        return out;
      case 0b01:
        out << QStringLiteral("S");
        ++w;
        break;
      case 0b10:
        out << ((b0 & 0x20) ? QStringLiteral("H") : QStringLiteral("C"));
        w += 4;
        break;
      default: {
        const int detail = static_cast<std::uint8_t>(image[w * 4 + 3]);
        out << (detail ? QStringLiteral("E%1/%2").arg(b0 & 0x1F).arg(detail) : QStringLiteral("E%1").arg(b0 & 0x1F));
        ++w;
      }
    }
  }
  return out;
}

RecorderSettings twoCycles(int interval) {
  RecorderSettings s;
  s.programs = {{2, {{20, 70, 60, 40, 1}, {10, 90, 80, 20, 2}}, {}}};
  s.interval = interval;
  s.chamberLag = s.coreLag = s.humidityLag = 0;
  return s;
}

}  // namespace

TEST_F(Engine, EventsOfOneProcessInTheRingAndInTheTruth) {
  Controller& c = controller("pvx5300", twoCycles(2));
  command(c, at(10, 0), "manual-start 2");
  command(c, at(10, 5), "pause 3");
  EXPECT_EQ(c.state().status, 6);  // " P A U Z A", still running
  command(c, at(10, 9), "restart");
  command(c, at(10, 14), "stop");
  EXPECT_EQ(c.state().status, 1);
  command(c, at(10, 16), "restart");
  command(c, at(10, 17), "set-values 75/65/45");
  command(c, at(10, 20), "probe core");
  command(c, at(10, 24), "probe none");
  command(c, at(10, 27), "power-fail 5");
  runUntil(at(11, 0));

  EXPECT_EQ(kinds(c.registrationImage()).join(QLatin1Char(' ')),
            QStringLiteral("H C E5 S S S E4/3 S C E8 S S S E7/1 S C E8 S C E9 S S S S S C E2 S C E10 S S S S S E3 S"));

  const QList<RecordedProcess> truth = c.recorded();
  ASSERT_EQ(truth.size(), 1);
  const RecordedProcess& p = truth[0];
  EXPECT_EQ(p.startEvent, 5);
  EXPECT_EQ(p.productId, QStringLiteral("31415926"));
  EXPECT_EQ(p.end, at(10, 40));
  struct Want {
    int minute, event, elapsed, cycle;
  };
  // Event samples between two regular ones carry the time of the one
  // before; the end sample takes the place of the last one.
  const Want want[] = {{0, 5, 0, 1},   {2, 0, 2, 1},   {4, 0, 4, 1},   {4, 4, 4, 1},   {9, 8, 5, 1},
                       {11, 0, 7, 1},  {13, 0, 9, 1},  {13, 7, 9, 1},  {16, 8, 10, 1}, {17, 9, 11, 1},
                       {19, 0, 13, 1}, {21, 0, 15, 1}, {23, 0, 17, 1}, {25, 0, 19, 1}, {26, 2, 0, 2},
                       {32, 10, 1, 2}, {34, 0, 3, 2},  {36, 0, 5, 2},  {38, 0, 7, 2},  {40, 3, 9, 2}};
  ASSERT_EQ(p.samples.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    const RecordedSample& s = p.samples[static_cast<qsizetype>(i)];
    EXPECT_EQ(s.time, at(10, want[i].minute));
    EXPECT_EQ(s.event, want[i].event);
    EXPECT_EQ(s.elapsedMinutes, want[i].elapsed);
    EXPECT_EQ(s.cycle, want[i].cycle);
  }
  // The pause sample has the values at the pause; the heating is off until
  // the restart (lag 0: at once); the new set values from 10:17, the broken
  // core probe at 10:21 and 10:23.
  EXPECT_EQ(p.samples[3].chamberTenths, 700);
  EXPECT_EQ(p.samples[4].chamberTenths, 200);
  EXPECT_EQ(p.samples[9].setChamber, 75);
  EXPECT_EQ(p.samples[10].chamberTenths, 750);
  EXPECT_EQ(p.samples[11].coreTenths, kMissingTenths);
  EXPECT_EQ(p.samples[12].coreTenths, kMissingTenths);
  EXPECT_EQ(p.samples[13].coreTenths, 750);
  EXPECT_EQ(p.samples[14].setChamber, 90);

  const QList<RecordedEvent> events{{at(10, 0), 5, 0},  {at(10, 5), 4, 3},   {at(10, 9), 8, 0},
                                    {at(10, 14), 7, 1}, {at(10, 16), 8, 0},  {at(10, 17), 9, 0},
                                    {at(10, 26), 2, 0}, {at(10, 32), 10, 0}, {at(10, 41), 3, 0}};
  EXPECT_EQ(p.events, events);
}

TEST_F(Engine, MeasuredValuesFollowTheirSetValues) {
  RecorderSettings s;
  s.programs = {{9, {{240, 80, 72, 60, 3}}, {}}};
  s.ambient = 20;
  s.ambientHumidity = 45;
  Controller& c = controller("pvx6741", s);
  ASSERT_EQ(c.process(QStringLiteral("start")), QString());
  runUntil(at(10, 10));
  ControllerState st = c.state();
  // First order: 60 K to go, time constant 4 minutes.
  EXPECT_NEAR(st.measuredChamber, 80 - 60 * std::exp(-10.0 / s.chamberLag), 0.06);
  EXPECT_LT(st.measuredCore, st.measuredChamber - 10);
  EXPECT_GT(st.measuredCore, 20.5);
  EXPECT_EQ(st.status, 2);
  EXPECT_EQ(st.program, 9);
  EXPECT_EQ(st.cycle, 1);
  EXPECT_EQ(st.stepIndex, 3);
  EXPECT_EQ(st.setChamber, 80);
  EXPECT_EQ(st.setCycleTime, (HoursMinutes{4, 0}));
  EXPECT_EQ(st.cycleTime, (HoursMinutes{0, 10}));
  EXPECT_EQ(st.productId, QStringLiteral("31415926"));
  runUntil(at(13, 0));
  st = c.state();
  EXPECT_NEAR(st.measuredChamber, 80, 0.05);
  EXPECT_NEAR(st.measuredCore, 80, 0.5);
  EXPECT_EQ(st.measuredHumidity, 60);
  // The recorded values rise without a step back, in whole degrees.
  const QList<RecordedSample> samples = c.recorded()[0].samples;
  ASSERT_EQ(samples.size(), 181);
  for (int i = 1; i < samples.size(); ++i) {
    EXPECT_GE(samples[i].coreTenths, samples[i - 1].coreTenths);
    EXPECT_EQ(samples[i].coreTenths % 10, 0);
  }
  // After the end the chamber cools down again.
  runUntil(at(15, 0));
  EXPECT_EQ(c.state().status, 1);
  EXPECT_LT(c.state().measuredChamber, 21);
}

TEST_F(Engine, AutoStartRepeatAndSequenceNumbers) {
  RecorderSettings s;
  s.programs = {{1, {{30, 60, 50, 40, 1}}, QStringLiteral("11110000")}, {2, {{20, 70, 60, 30, 1}}, {}}};
  s.autoStart = true;
  s.repeat = true;
  s.gapMinutes = 10;
  s.firstSequence = 0xFFFE;
  Controller& c = controller("pvx372", s);
  runUntil(at(12, 0));
  const QList<RecordedProcess> truth = c.recorded();
  ASSERT_EQ(truth.size(), 4);
  const int sequences[] = {0xFFFE, 0xFFFF, 1, 2};
  const int programs[] = {1, 2, 1, 2};
  const DateTime starts[] = {at(10, 0), at(10, 40), at(11, 10), at(11, 50)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(truth[i].sequence, sequences[i]);
    EXPECT_EQ(truth[i].program, programs[i]);
    EXPECT_EQ(truth[i].start, starts[i]);
  }
  EXPECT_EQ(truth[0].productId, QStringLiteral("11110000"));
  EXPECT_EQ(truth[1].productId, QStringLiteral("31415926"));
  EXPECT_EQ(truth[0].end, at(10, 30));
  EXPECT_FALSE(truth[3].end.has_value());
  EXPECT_EQ(c.process(QStringLiteral("start")), QStringLiteral("proces już trwa"));
}

TEST_F(Engine, SpeedUpRunsHoursInMinutes) {
  RecorderSettings s;
  s.programs = {{1, {{180, 60, 50, 40, 1}}, {}}};
  s.interval = 5;
  Controller& c = controller("pvx5300", s, 60.0);
  ASSERT_EQ(c.process(QStringLiteral("start")), QString());
  clock.advance(3 * kMinute + 30'000);  // three hours and a half of the controller's clock
  const QList<RecordedProcess> truth = c.recorded();
  ASSERT_EQ(truth.size(), 1);
  EXPECT_EQ(truth[0].samples.size(), 37);  // 10:00 .. 13:00 every 5 minutes
  EXPECT_EQ(truth[0].end, at(13, 0));
  EXPECT_EQ(c.state().clock, SimClock::fromDateTime(at(13, 30)));
}

TEST_F(Engine, TimeThatGoesBackIsWaitedFor) {
  Controller& c = controller("pvx5300", twoCycles(1));
  ASSERT_EQ(c.process(QStringLiteral("start")), QString());
  runUntil(at(10, 5));
  ASSERT_EQ(c.recorded()[0].samples.size(), 6);
  // The PC sets the clock an hour back: nothing more until 10:05 comes again.
  c.updateState([](ControllerState& s) { s.clock = SimClock::fromDateTime(at(9, 5)); });
  clock.advance(59 * kMinute);
  EXPECT_EQ(c.recorded()[0].samples.size(), 6);
  clock.advance(2 * kMinute);
  EXPECT_EQ(c.recorded()[0].samples.size(), 7);
  EXPECT_EQ(c.recorded()[0].samples.last().time, at(10, 6));
}

TEST_F(Engine, CommandsThatDoNotApply) {
  Controller& c = controller("pvx5300", twoCycles(1));
  const char* idle[] = {"pause", "alarm 3", "stop", "end", "manual-end", "power-fail 3", "set-values 1/2/3", "restart"};
  for (const char* text : idle) EXPECT_FALSE(c.process(QString::fromLatin1(text)).isEmpty()) << text;
  EXPECT_EQ(c.process(QStringLiteral("start 9")), QStringLiteral("sterownik nie ma programu 9"));
  const char* malformed[] = {"", "jump", "alarm", "alarm 100", "pause x", "set-values 1/2", "probe maybe", "start 1 2"};
  for (const char* text : malformed) EXPECT_FALSE(c.process(QString::fromLatin1(text)).isEmpty()) << text;
  EXPECT_TRUE(c.recorded().isEmpty());
  Controller& plain = line.add(controllerConfig(2, QStringLiteral("pvx5300")));
  EXPECT_FALSE(plain.hasRecorder());
  EXPECT_FALSE(plain.process(QStringLiteral("start")).isEmpty());
  // A controller whose clock is broken records nothing.
  plain.updateState([](ControllerState& s) {
    s.clock = SimClock{26, 13, 40, 0, 0, 0};
    s.clockRunning = true;
  });
  plain.setRecorder(twoCycles(1));
  EXPECT_FALSE(plain.process(QStringLiteral("start")).isEmpty());
}

TEST_F(Engine, PagesAfterStopAndPowerFailureStartAfresh) {
  RecorderSettings s = twoCycles(2);
  s.firstSequence = 7;
  Controller& c = controller("tdz6000", s);
  command(c, at(10, 0), "start");
  command(c, at(10, 6), "stop");
  EXPECT_EQ(c.state().statusBits1 & 0x04, 0);
  command(c, at(10, 9), "restart");
  EXPECT_EQ(c.state().statusBits1 & 0x04, 0x04);
  command(c, at(10, 12), "alarm 12");
  EXPECT_EQ(c.state().alarm, 12);
  command(c, at(10, 14), "restart");
  command(c, at(10, 15), "power-fail 10");
  runUntil(at(10, 30));
  ASSERT_EQ(c.state().writePos, 3);
  const QByteArray p1 = c.registrationPage(1), p2 = c.registrationPage(2), p3 = c.registrationPage(3);
  // Page 1: 10:00 .. 10:06 and the closing record of STOP.
  EXPECT_EQ(p1.mid(2, 6), QByteArray::fromHex("1a060a0a0000"));
  EXPECT_EQ(static_cast<std::uint8_t>(p1[17 + 19 + 4 * 9 + 6]), 0x00);
  EXPECT_EQ(p1.mid(17 + 19 + 5 * 9, 3), QByteArray(3, '\xFF'));
  // Page 2: from the restart at 10:09, a cycle record, the samples with the
  // alarm standing at 10:13, until the power failed.
  EXPECT_EQ(p2.mid(2, 6), QByteArray::fromHex("1a060a0a0900"));
  EXPECT_EQ(p2.mid(11, 2), QByteArray::fromHex("0007"));
  EXPECT_EQ(static_cast<std::uint8_t>(p2[17]), 0x11);
  EXPECT_EQ(static_cast<std::uint8_t>(p2[17 + 19]), 0x80);
  EXPECT_EQ(static_cast<std::uint8_t>(p2[17 + 19 + 2 * 9]), 0x80 | 12);
  EXPECT_EQ(static_cast<std::uint8_t>(p2[17 + 19 + 2 * 9 + 6]), pages::kFlagSample | pages::kFlagPaused);
  EXPECT_EQ(static_cast<std::uint8_t>(p2[17 + 19 + 3 * 9 + 6]), pages::kFlagSample);
  EXPECT_EQ(p2.mid(17 + 19 + 4 * 9, 3), QByteArray(3, '\xFF'));
  // Page 3: power back at 10:25 with a cycle record flagged for it.
  EXPECT_EQ(p3.mid(2, 6), QByteArray::fromHex("1a060a0a1900"));
  EXPECT_EQ(static_cast<std::uint8_t>(p3[17]), 0x11);
  EXPECT_EQ(static_cast<std::uint8_t>(p3[17 + 18]), pages::kCyclePowerRestart);
  const QList<RecordedSample> samples = c.recorded()[0].samples;
  QList<int> minutes, events;
  for (const RecordedSample& r : samples) {
    minutes << static_cast<int>((r.time.ms() - at(10, 0).ms()) / kMinute);
    events << r.event;
  }
  EXPECT_EQ(minutes, (QList<int>{0, 2, 4, 6, 9, 11, 13, 15, 25, 27, 29}));
  // The sample after the power came back carries the event its cycle record flags.
  EXPECT_EQ(events, (QList<int>{1, 0, 0, 0, 0, 0, 112, 0, 10, 0, 0}));
  EXPECT_EQ(c.recorded()[0].end, at(10, 6));
}
