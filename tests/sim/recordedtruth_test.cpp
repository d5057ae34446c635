// The ground truth against the real decoder: a simulated controller goes
// through a situation, the PC downloads and imports what it recorded, and
// what is stored must be exactly what recorded() says.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/sim/importbench.h"

using namespace sim;
using simtest::ImportBench;

namespace {

DateTime at(int hour, int minute) { return DateTime::fromParts(2026, 6, 10, hour, minute).value(); }

// Program 2: 20 minutes at 70 °C, 30 minutes at 90 °C, then a long third cycle.
RecorderSettings settings(int interval) {
  RecorderSettings s;
  s.programs = {*parseProgram(QStringLiteral("2:20/70/60/40;30/90/80/20/2;1200/60/50/0/3"), nullptr)};
  s.interval = interval;
  return s;
}

testing::AssertionResult importedAsRecorded(const ImportBench& b) {
  const QString difference = b.difference();
  if (difference.isEmpty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << difference.toStdString();
}

// The recorded sample of the last process at `t`.
std::optional<RecordedSample> sampleAt(const ImportBench& b, const DateTime& t) {
  // A copy held here: the list recorded() returns lives only as long as
  // the expression that asked for it.
  const auto recorded = b.recorded();
  for (const RecordedSample& s : recorded.last().samples)
    if (s.time == t) return s;
  return std::nullopt;
}

// --- the ring: an end sample that waited in the side buffer -------------

struct HeldEnd {
  const char* name;
  bool protocol1;  // else protocol 0, cleared after each read
  const char* command;
  int event;
};

void PrintTo(const HeldEnd& c, std::ostream* os) { *os << c.name; }

class HeldEndSample : public testing::TestWithParam<HeldEnd> {};

}  // namespace

// While the PC reads, a sample and the end come; when the buffer is
// released, the sample goes in behind the process's header repeated with
// event 12 (the ring was erased, or the header lies in another block than
// the next download starts from), and the end sample replaces it: what is
// stored at that time is the end sample, with 3 or 6.
TEST_P(HeldEndSample, KeepsTheEndEvent) {
  const HeldEnd c = GetParam();
  ImportBench b(QLatin1String(c.protocol1 ? "pvx372" : "pvx5300"), settings(1), at(10, 0));
  b.command("start");
  const auto sampleAndEnd = [&] {
    b.runMinutes(1);
    b.command(c.command);
  };
  if (c.protocol1) {
    b.runMinutes(1100);  // some 1100 words: the write position is in the second block
    b.downloadProtocol1(sampleAndEnd);
  } else {
    b.runMinutes(5);
    b.downloadProtocol0(true, sampleAndEnd);
  }
  const DateTime end = b.now();
  b.runMinutes(2);
  if (c.protocol1)
    b.downloadProtocol1();
  else
    b.downloadProtocol0(true);

  const RecordedProcess p = b.recorded().last();
  EXPECT_EQ(p.end, end);
  EXPECT_EQ(p.samples.last().time, end);
  EXPECT_EQ(p.samples.last().event, c.event);
  EXPECT_TRUE(importedAsRecorded(b));
}

INSTANTIATE_TEST_SUITE_P(Ring, HeldEndSample,
                         testing::Values(HeldEnd{"Cleared", false, "end", 3},
                                         HeldEnd{"ClearedManualEnd", false, "manual-end", 6},
                                         HeldEnd{"BlockTaken", true, "end", 3},
                                         HeldEnd{"BlockTakenManualEnd", true, "manual-end", 6}),
                         [](const testing::TestParamInfo<HeldEnd>& info) { return std::string(info.param.name); });

// --- the pages: what a cycle record says goes to the sample after it ------

namespace {

struct PageEvent {
  const char* name;
  int interval;
  std::vector<const char*> commands;  // at 10:05, one after another
  int sampleMinute;                   // the sample after them, at 10:mm
  int event;
};

void PrintTo(const PageEvent& c, std::ostream* os) { *os << c.name; }

class PageSampleEvent : public testing::TestWithParam<PageEvent> {};

}  // namespace

// The reader gives the sample after a cycle record the event its flags name
// (10 over 9), unless the sample carries an alarm (100 + alarm); the pause
// flag counts only where nothing else is said.
TEST_P(PageSampleEvent, FollowsTheCycleRecordFlags) {
  const PageEvent c = GetParam();
  ImportBench b(QStringLiteral("tdz6000"), settings(c.interval), at(10, 0));
  b.command("start");
  b.runTo(at(10, 5));
  for (const char* command : c.commands) b.command(command);
  b.runTo(at(10, 30));
  b.command("end");
  b.runMinutes(1);
  b.downloadPages();

  const auto sample = sampleAt(b, at(10, c.sampleMinute));
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->event, c.event);
  EXPECT_TRUE(importedAsRecorded(b));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageSampleEvent,
    testing::Values(PageEvent{"SetValues", 1, {"set-values 75/65/45"}, 6, 9},
                    PageEvent{"SetValuesBetweenSamples", 2, {"set-values 75/65/45"}, 6, 9},
                    PageEvent{"PowerBack", 1, {"power-fail 3"}, 8, 10},
                    PageEvent{"SetValuesThenPowerFailure", 2, {"set-values 75/65/45", "power-fail 3"}, 8, 10},
                    PageEvent{"SetValuesThenPause", 2, {"set-values 75/65/45", "pause 3", "restart"}, 6, 9},
                    PageEvent{"SetValuesThenAlarm", 2, {"set-values 75/65/45", "alarm 7"}, 6, 107}),
    [](const testing::TestParamInfo<PageEvent>& info) { return std::string(info.param.name); });

// --- the pages: a cycle record stays with its sample ----------------------

// A reader takes a cycle record for the sample right after it on the same
// page: one taken apart from it (the PC took the page in between, STOP came
// in between) or followed by another cycle record would give the samples
// after it the old set values and elapsed time, or end the page's reading.
TEST(PageCycleRecord, StaysWithItsSample) {
  struct Case {
    const char* name;
    int interval;
    std::function<void(ImportBench&)> run;
  };
  const Case cases[] = {
      {"the PC takes the page between the change and its sample", 2,
       [](ImportBench& b) {
         b.runTo(at(10, 17));
         b.command("set-values 75/65/45");
         b.downloadPages();
       }},
      {"set values change, then the cycle, before one sample", 2,
       [](ImportBench& b) {
         b.runTo(at(10, 19));
         b.command("set-values 75/65/45");
         b.runTo(at(10, 20));  // the second cycle begins
       }},
      {"STOP between a new cycle and its sample", 3,
       [](ImportBench& b) {
         b.runTo(at(10, 20));  // the second cycle begins; the next sample is due at 10:21
         b.command("stop");
         b.runTo(at(10, 40));
         b.command("restart");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportBench b(QStringLiteral("tdz6000"), settings(c.interval), at(10, 0));
    b.command("start");
    c.run(b);
    b.runTo(at(11, 0));
    b.command("end");
    b.runMinutes(1);
    b.downloadPages();
    EXPECT_GE(b.recorded().last().samples.size(), 12);
    EXPECT_TRUE(importedAsRecorded(b));
  }
}

// --- the pages: a restart in the minute of the last sample -----------------

// A new page whose first sample is not later than the newest stored one is
// read as a page read again (its samples count their elapsed time back from
// the newest): the page after STOP and a restart within the minute of the
// last sample must begin later than it.
TEST(PageRestart, InTheMinuteOfTheLastSample) {
  for (int interval : {1, 2}) {
    SCOPED_TRACE(interval);
    ImportBench b(QStringLiteral("tdz6000"), settings(interval), at(10, 0));
    b.command("start");
    b.runTo(at(10, 6));  // a sample at 10:06
    b.command("stop");
    b.command("restart");
    b.runTo(at(10, 30));
    b.command("end");
    b.runMinutes(1);
    b.downloadPages();
    const RecordedProcess p = b.recorded().last();
    for (int i = 1; i < p.samples.size(); ++i) EXPECT_LT(p.samples[i - 1].time, p.samples[i].time) << i;
    EXPECT_TRUE(importedAsRecorded(b));
  }
}

// --- random runs -------------------------------------------------------------

namespace {

struct Model {
  const char* type;
  enum { Protocol0, Protocol1, Pages } download;
};

void PrintTo(const Model& m, std::ostream* os) { *os << m.type; }

class RandomRun : public testing::TestWithParam<Model> {};

}  // namespace

// A controller under random commands, downloaded at random moments (records
// coming in while the PC reads, the ring cleared or kept, blocks taken,
// pages closed), every download imported: what is stored is the truth.
// Commands come a few minutes apart and none repeats an event while paused:
// two samples of one minute with the same event and the same readings (an
// alarm while paused with the probes broken), met in two downloads with the
// ring cleared between, cannot be told from one sample read twice.
TEST_P(RandomRun, IsStoredAsRecorded) {
  const Model model = GetParam();
  const char* const commands[] = {"start",
                                  "manual-start",
                                  "pause 3",
                                  "alarm 7",
                                  "restart",
                                  "stop",
                                  "end",
                                  "manual-end",
                                  "set-values 75/65/45",
                                  "power-fail 4",
                                  "set-values 80/70/30",
                                  "probe core",
                                  "probe both",
                                  "probe none"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    RecorderSettings s = settings(1 + pick(4));
    s.scale = pick(2) == 0;
    s.repeat = pick(2) == 0;
    s.gapMinutes = pick(8);
    ImportBench b(QLatin1String(model.type), s, at(10, 0));
    b.command("start");
    bool paused = false;
    const auto act = [&] {
      if (pick(2) == 0) {
        b.runMinutes(1 + pick(12));
        return;
      }
      const QString c = QLatin1String(commands[pick(static_cast<int>(std::size(commands)))]);
      const bool interrupts = c.startsWith(QLatin1String("pause")) || c.startsWith(QLatin1String("alarm"));
      if (interrupts && paused) return;
      QString error;
      if (!b.registration().apply(*parseProcessCommand(c, &error), b.now()).isEmpty()) return;
      if (!c.startsWith(QLatin1String("probe"))) paused = interrupts;
      b.runMinutes(s.interval + 1);
    };
    const auto download = [&](const std::function<void()>& meanwhile) {
      switch (model.download) {
        case Model::Protocol0:
          b.downloadProtocol0(pick(4) != 0, meanwhile);
          break;
        case Model::Protocol1:
          b.downloadProtocol1(meanwhile);
          break;
        case Model::Pages:
          if (meanwhile) meanwhile();
          b.downloadPages();
          break;
      }
    };
    for (int step = 0; step < 150; ++step) {
      if (pick(6) != 0) {
        act();
        continue;
      }
      download([&] {
        for (int k = pick(4); k > 0; --k) act();
      });
    }
    download({});
    b.runMinutes(5);
    download({});
    EXPECT_TRUE(importedAsRecorded(b));
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, RandomRun,
                         testing::Values(Model{"pvx5300", Model::Protocol0}, Model{"pvx084r", Model::Protocol0},
                                         Model{"pvx372", Model::Protocol1}, Model{"tdz6000", Model::Pages}),
                         [](const testing::TestParamInfo<Model>& info) { return std::string(info.param.type); });
