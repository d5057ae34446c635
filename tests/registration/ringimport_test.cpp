#include <gtest/gtest.h>

#include "store/registration/ringimport.h"
#include "tests/registration/memorysink.h"
#include "tests/registration/ringwriter.h"
#include "tests/support/testdirs.h"

using namespace registration;
using testing_support::MemorySink;
using testing_support::RingWriter;

namespace {

ImportContext context(const char* type = "TYP: pvx050") {
  ImportContext c;
  c.controller = 3;
  c.typeText = QString::fromLatin1(type);
  return c;
}

int importWith(MemorySink& sink, const QByteArray& image, DuplicateRule rule = DuplicateRule::MatchByLastProcess,
               const char* type = "TYP: pvx050") {
  ImportState state;
  return importRing(sink, image, rule, context(type), state);
}

RingWriter::Cycle at(int hour, int minute, int interval = 1) {
  RingWriter::Cycle c;
  c.hour = hour;
  c.minute = minute;
  c.interval = interval;
  return c;
}

// A process: header, its cycle record, the start event, n samples whose core
// temperature counts up from 20 and whose chamber is 80.
void process(RingWriter& w, int seq, const RingWriter::Cycle& c, int n, bool ended = false) {
  w.header(seq, "12345678");
  w.cycle(c);
  w.event(1);
  for (int i = 0; i < n; ++i) w.sample(50, 20 + i, 80);
  if (ended) {
    w.event(3);
    w.sample(51, 99, 81);
  }
}

QStringList times(const QList<SampleRow>& rows) {
  QStringList out;
  for (const auto& r : rows) out.append(r.time.timeText());
  return out;
}

}  // namespace

TEST(RingImport, AProcessWithItsSamplesAndItsEndSample) {
  RingWriter w;
  process(w, 17, at(8, 0), 3, true);
  MemorySink sink;
  ASSERT_EQ(importWith(sink, w.image), 0);
  ASSERT_EQ(sink.processes.size(), 1);
  const auto& p = sink.processes[0];
  EXPECT_EQ(p.row.controller, 3);
  EXPECT_EQ(p.row.start.dateTimeText(), "2026-12-13 08:00:00");
  EXPECT_EQ(p.row.program, 7);
  EXPECT_EQ(p.row.productId, "12345678");
  EXPECT_EQ(p.row.sequence, 17);
  EXPECT_EQ(p.row.alarmStatus, 1);
  EXPECT_EQ(p.row.bits, 0);
  // The end sample replaces the last regular one, at its time.
  ASSERT_EQ(times(sink.samples), (QStringList{"08:00:00", "08:01:00", "08:02:00"}));
  EXPECT_EQ(sink.samples[0].alarmStatus, 1);
  EXPECT_EQ(sink.samples[1].alarmStatus, 0);
  EXPECT_DOUBLE_EQ(sink.samples[1].core, 21.0);
  EXPECT_EQ(sink.samples[2].alarmStatus, 3);
  EXPECT_DOUBLE_EQ(sink.samples[2].core, 99.0);
  EXPECT_EQ(sink.samples[2].humidity, 51);
  EXPECT_EQ(sink.samples[2].cycleTimeMs, 2 * 60'000);
  EXPECT_EQ(sink.samples[0].cycle, 1);
  EXPECT_EQ(sink.samples[0].setChamber, 85);
  EXPECT_EQ(sink.samples[0].setCycleTimeMs, 90 * 60'000);
  EXPECT_EQ(sink.samples[0].smoke, 0);
  ASSERT_TRUE(p.end.has_value());
  EXPECT_EQ(p.end->timeText(), "08:02:00");
}

TEST(RingImport, TemperatureCodingMissingReadingsScaleAndHumidity) {
  RingWriter w;
  w.header(1, "00000001", true);  // scaled: 0.2 °C units
  w.cycle(at(9, 0));
  w.event(1);
  w.rawField(100, 0x401);  // 20.0 °C, -0.2 °C
  w.header(2, "00000002");
  w.cycle(at(10, 0));
  w.event(1);
  w.rawField(0x401, 0x400 | 150);  // -1.0 °C, below -100: missing
  w.rawField(1000, 1020);          // 1000.0 °C; 1020 °C is above the stored limit
  w.sample(77, 5, 5);
  MemorySink sink;
  ASSERT_EQ(importWith(sink, w.image), 0);
  ASSERT_EQ(sink.samples.size(), 4);
  EXPECT_DOUBLE_EQ(sink.samples[0].core, 20.0);
  EXPECT_DOUBLE_EQ(sink.samples[0].chamber, -0.2);
  EXPECT_DOUBLE_EQ(sink.samples[1].core, -1.0);
  EXPECT_DOUBLE_EQ(sink.samples[1].chamber, -300.0);
  EXPECT_DOUBLE_EQ(sink.samples[2].core, 1000.0);
  EXPECT_DOUBLE_EQ(sink.samples[2].chamber, 0.0);
  EXPECT_EQ(sink.samples[3].humidity, 77);

  MemorySink noHumidity;
  ASSERT_EQ(importWith(noHumidity, w.image, DuplicateRule::MatchByLastProcess, "TYP: pvx084r"), 0);
  EXPECT_EQ(noHumidity.samples[3].humidity, 0);
}

TEST(RingImport, AWrappedRingIsReadFromItsOldestHeaderAcrossTheEnd) {
  // The oldest process starts near the end of the ring (its header or cycle
  // record may straddle the end); the newer one follows at the ring's start.
  for (int headerAt : {8100, 8188, 8190, 8191}) {
    RingWriter w;
    w.at = headerAt;
    process(w, 1, at(6, 0), 20);
    process(w, 2, at(7, 0), 4, true);
    ASSERT_LT(w.at, 8192 + 6144);
    MemorySink sink;
    ASSERT_EQ(importWith(sink, w.image), 0) << headerAt;
    ASSERT_EQ(sink.processes.size(), 2) << headerAt;
    EXPECT_EQ(sink.processes[0].row.start.timeText(), "06:00:00") << headerAt;
    EXPECT_EQ(sink.processes[0].row.sequence, 1);
    EXPECT_EQ(sink.processes[1].row.start.timeText(), "07:00:00");
    EXPECT_EQ(sink.samplesOf(1).size(), 20) << headerAt;
    EXPECT_EQ(sink.samplesOf(1).last().time.timeText(), "06:19:00");
    EXPECT_DOUBLE_EQ(sink.samplesOf(1).last().core, 39.0);
    EXPECT_EQ(sink.samplesOf(2).size(), 4) << headerAt;
  }
}

TEST(RingImport, PausesDetailBytesAndRestarts) {
  RingWriter w;
  w.header(5, "55555555");
  w.cycle(at(12, 0, 2));
  w.event(1);
  w.sample(50, 20, 80);  // 12:00
  w.sample(50, 21, 80);  // 12:02
  w.event(4, 1);         // pause logged late: this sample belongs one interval back
  w.sample(50, 22, 80);  // 12:02 again
  w.event(7);            // stopped
  w.sample(50, 23, 80);  // 12:04, ends the process
  w.sample(50, 99, 99);  // outside a process: ignored
  RingWriter::Cycle resume = at(12, 30, 2);
  resume.phase = 2;
  w.cycle(resume);
  w.event(8);            // restart after the stop: the process goes on
  w.sample(50, 24, 80);  // 12:30
  MemorySink sink;
  ASSERT_EQ(importWith(sink, w.image), 0);
  ASSERT_EQ(sink.processes.size(), 1);
  EXPECT_EQ(times(sink.samples), (QStringList{"12:00:00", "12:02:00", "12:02:00", "12:04:00", "12:30:00"}));
  EXPECT_EQ(sink.samples[2].alarmStatus, 4);
  EXPECT_EQ(sink.samples[3].alarmStatus, 7);
  EXPECT_EQ(sink.samples[4].alarmStatus, 8);
  EXPECT_EQ(sink.samples[4].phase, 2);
  EXPECT_EQ(sink.processes[0].end->timeText(), "12:04:00");
}

TEST(RingImport, FourEmptyWordsCloseTheProcess) {
  RingWriter w;
  process(w, 1, at(8, 0), 2);
  w.at += 4;             // the controller left four empty words
  w.sample(50, 1, 1);    // not part of any process
  MemorySink sink;
  ASSERT_EQ(importWith(sink, w.image), 0);
  EXPECT_EQ(sink.samples.size(), 2);
}

TEST(RingImport, ProcessesMetAgainAreContinuedNeverStoredTwice) {
  RingWriter first;
  process(first, 1, at(6, 0), 5, true);
  process(first, 2, at(7, 0), 3);
  MemorySink sink;
  ASSERT_EQ(importWith(sink, first.image), 0);
  ASSERT_EQ(sink.processes.size(), 2);
  ASSERT_EQ(sink.samples.size(), 8);

  // The same ring again, whichever rule: nothing new. (Process 1 is not the
  // controller's newest, so the newest-process check alone would miss it.)
  for (auto rule : {DuplicateRule::MatchByStoredProcesses, DuplicateRule::MatchByLastProcess}) {
    ASSERT_EQ(importWith(sink, first.image, rule), 0);
    EXPECT_EQ(sink.processes.size(), 2);
    EXPECT_EQ(sink.samples.size(), 8);
  }

  // A later download: process 2 has grown by two samples.
  RingWriter later;
  process(later, 1, at(6, 0), 5, true);
  process(later, 2, at(7, 0), 5);
  ASSERT_EQ(importWith(sink, later.image), 0);
  EXPECT_EQ(sink.processes.size(), 2);
  EXPECT_EQ(times(sink.samplesOf(2)), (QStringList{"07:00:00", "07:01:00", "07:02:00", "07:03:00", "07:04:00"}));
  EXPECT_EQ(sink.samplesOf(1).size(), 5);
}

TEST(RingImport, NewestProcessRuleWidensForEvents12And14) {
  struct Case {
    int startEvent;
    int storedHour;  // start of the stored newest process; the ring says 08:00
    bool matches;
  };
  for (const Case c : {Case{12, 7, true}, Case{0, 7, false}, Case{14, 7, true}, Case{14, 9, false}}) {
    MemorySink sink;
    ProcessRow stored{3, *DateTime::fromParts(2026, 12, 13, c.storedHour, 0), 7, "12345678", 9, 1, 0, 0};
    sink.createProcess(stored);
    RingWriter w;
    w.header(9, "12345678");
    w.cycle(at(8, 0));
    w.event(c.startEvent);
    w.sample(1, 1, 1);
    ASSERT_EQ(importWith(sink, w.image), 0);
    EXPECT_EQ(sink.processes.size(), c.matches ? 1 : 2) << c.startEvent << " " << c.storedHour;
  }
}

TEST(RingImport, AContinuationHeaderOfAnOlderProcessContinuesIt) {
  // Process 1 was cleared from the controller mid-way; the controller wrote
  // its header again (event 12) with the time of that moment. Process 2 is
  // the controller's newest by the time the continuation is read back.
  MemorySink sink;
  RingWriter before;
  process(before, 1, at(6, 0), 3);
  process(before, 2, at(9, 0), 2);
  ASSERT_EQ(importWith(sink, before.image), 0);

  RingWriter again;
  again.header(1, "12345678");
  again.cycle(at(6, 3));
  again.event(12);
  again.sample(50, 23, 80);
  process(again, 2, at(9, 0), 2);
  for (auto rule : {DuplicateRule::MatchByLastProcess, DuplicateRule::MatchByStoredProcesses}) {
    ASSERT_EQ(importWith(sink, again.image, rule), 0);
    EXPECT_EQ(sink.processes.size(), 2);
    EXPECT_EQ(times(sink.samplesOf(1)), (QStringList{"06:00:00", "06:01:00", "06:02:00", "06:03:00"}));
  }
}

TEST(RingImport, AProcessThatCannotBeCreatedEndsTheImportAndKeepsEarlierRows) {
  RingWriter w;
  process(w, 1, at(6, 0), 2, true);
  process(w, 2, at(7, 0), 2, true);
  MemorySink sink;
  sink.failCreateAfter = 1;
  EXPECT_EQ(importWith(sink, w.image), kImportProcessNotCreated);
  EXPECT_EQ(sink.processes.size(), 1);
  EXPECT_EQ(sink.samples.size(), 2);
}

TEST(RingImport, DumpFilesOfTheWrongSizeOrMissingGive303) {
  testing_support::TempDir dir;
  RingWriter w;
  process(w, 1, at(6, 0), 2);
  testing_support::writeFile(dir.path("short.log"), w.image.left(32767));
  MemorySink sink;
  ImportState state;
  for (const char* name : {"short.log", "missing.log"})
    EXPECT_EQ(importDumpFile(sink, dir.path(name), DuplicateRule::MatchByLastProcess, context(), state),
              kImportBadDumpFile);
  testing_support::writeFile(dir.path("good.log"), w.image);
  EXPECT_EQ(importDumpFile(sink, dir.path("good.log"), DuplicateRule::MatchByLastProcess, context(), state), 0);
  EXPECT_EQ(sink.samples.size(), 2);
}

// Records read again in later downloads, and what one controller's import
// leaves behind, must never change what is stored: the rows equal those of
// one import of everything the controller recorded.

TEST(RingImport, ARingWithoutAHeaderNeverJoinsTheProcessOfAnEarlierImport) {
  MemorySink sink;
  ImportState state;  // one program run: the state outlives each import
  RingWriter first;
  process(first, 17, at(8, 0), 3);  // controller 3, still running
  ASSERT_EQ(importRing(sink, first.image, DuplicateRule::MatchByLastProcess, context(), state), 0);

  // Controller 4's ring holds a restart after a pause, its header long gone.
  RingWriter other;
  other.cycle(at(9, 0));
  other.event(8);
  for (int i = 0; i < 4; ++i) other.sample(40, 30, 70);
  ImportContext ctx4 = context();
  ctx4.controller = 4;
  ASSERT_EQ(importRing(sink, other.image, DuplicateRule::MatchByLastProcess, ctx4, state), 0);
  EXPECT_EQ(sink.samples.size(), 3);
  EXPECT_EQ(times(sink.samplesOf(1)), (QStringList{"08:00:00", "08:01:00", "08:02:00"}));
}

TEST(RingImport, AnOlderProcessLeftAfterTheWritePositionNeverJoinsTheNewest) {
  // The controller wrote an older process to the end of the ring and on at
  // its start, then the newest process after it; the older one's header was
  // overwritten, what is left of it lies just past the write position and
  // at the ring's start: a cycle record and a restart, then samples.
  RingWriter w;
  w.cycle(at(7, 0));
  w.event(8);
  for (int i = 0; i < 20; ++i) w.sample(45, 60, 75);
  w.event(3);
  w.sample(45, 61, 75);
  process(w, 18, at(12, 0), 5);  // the newest process, running
  w.at += 8;                      // erased ahead of the write position
  w.cycle(at(5, 0));
  w.event(8);
  for (int i = 0; i < 50; ++i) w.sample(40, 50, 70);

  MemorySink sink;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(importWith(sink, w.image), 0);
    ASSERT_EQ(sink.processes.size(), 1);
    EXPECT_EQ(times(sink.samples), (QStringList{"12:00:00", "12:01:00", "12:02:00", "12:03:00", "12:04:00"}));
    EXPECT_FALSE(sink.processes[0].end.has_value());
  }
}

// An event sample that the controller dates back to the minute of the
// regular sample before it, when that sample came in the previous download.
TEST(RingImport, AnEventSampleInTheMinuteOfTheLastStoredSampleIsStored) {
  struct Case {
    int event, detail;
    bool ends;
  };
  for (const Case c : {Case{4, 1, false}, Case{4, 17, false}, Case{7, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "event " << c.event << " detail " << c.detail);
    RingWriter before;
    process(before, 17, at(8, 0), 3);
    RingWriter after = before;  // the ring kept between the downloads
    after.event(c.event, c.detail);
    after.sample(50, 33, 81);
    MemorySink sink;
    ASSERT_EQ(importWith(sink, before.image), 0);
    ASSERT_EQ(importWith(sink, after.image), 0);
    ASSERT_EQ(times(sink.samples), (QStringList{"08:00:00", "08:01:00", "08:02:00", "08:02:00"}));
    EXPECT_EQ(sink.samples[3].alarmStatus, c.event);
    EXPECT_DOUBLE_EQ(sink.samples[3].core, 33.0);
    EXPECT_EQ(sink.processes[0].end.has_value(), c.ends);
    // A third read of the same ring adds nothing.
    ASSERT_EQ(importWith(sink, after.image), 0);
    EXPECT_EQ(sink.samples.size(), 4);
  }
}

TEST(RingImport, AnEndSampleInTheNextDownloadReplacesTheLastSampleOnce) {
  RingWriter before;
  process(before, 17, at(8, 0), 3);
  RingWriter after = before;
  after.event(3);
  after.sample(51, 99, 81);
  MemorySink sink;
  for (const QByteArray& image : {before.image, after.image, after.image}) ASSERT_EQ(importWith(sink, image), 0);
  ASSERT_EQ(times(sink.samples), (QStringList{"08:00:00", "08:01:00", "08:02:00"}));
  EXPECT_EQ(sink.samples[2].alarmStatus, 3);
  EXPECT_DOUBLE_EQ(sink.samples[2].core, 99.0);
  ASSERT_TRUE(sink.processes[0].end.has_value());
  EXPECT_EQ(sink.processes[0].end->timeText(), "08:02:00");
}

TEST(RingImport, TwoSamplesWithTheSameTimeAndEventAreBothKeptOnce) {
  // A pause, then an alarm while paused: both dated to the last regular sample.
  RingWriter first;
  process(first, 17, at(8, 0), 3);
  first.event(4, 1);
  first.sample(50, 30, 80);
  RingWriter both = first;
  both.event(4, 17);
  both.sample(50, 31, 80);
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "over two downloads" : "in one download");
    MemorySink sink;
    if (split) {
      ASSERT_EQ(importWith(sink, first.image), 0);
    }
    ASSERT_EQ(importWith(sink, both.image), 0);
    ASSERT_EQ(importWith(sink, both.image), 0);
    ASSERT_EQ(times(sink.samples), (QStringList{"08:00:00", "08:01:00", "08:02:00", "08:02:00", "08:02:00"}));
    EXPECT_DOUBLE_EQ(sink.samples[3].core, 30.0);
    EXPECT_DOUBLE_EQ(sink.samples[4].core, 31.0);
  }
}

TEST(RingImport, AnAlarmWhilePausedAfterTheRingWasClearedIsStillStored) {
  RingWriter before;
  process(before, 17, at(8, 0), 3);
  before.event(4, 1);
  before.sample(50, 30, 80);
  // The ring cleared by the download; the controller repeats the header
  // before the alarm it records while still paused.
  RingWriter after;
  after.header(17, "12345678");
  after.cycle(at(8, 2));
  after.event(12);
  after.event(4, 17);
  after.sample(50, 31, 80);
  MemorySink sink;
  for (const QByteArray& image : {before.image, after.image, after.image}) ASSERT_EQ(importWith(sink, image), 0);
  ASSERT_EQ(sink.processes.size(), 1);
  ASSERT_EQ(times(sink.samples), (QStringList{"08:00:00", "08:01:00", "08:02:00", "08:02:00", "08:02:00"}));
  EXPECT_DOUBLE_EQ(sink.samples[4].core, 31.0);
  EXPECT_EQ(sink.samples[4].alarmStatus, 4);
}

TEST(RingImport, AHeaderWithoutItsCycleRecordOpensNothing) {
  // Protocol 1 reads only some blocks: a header at the end of one whose
  // cycle record lies in the next, not read, wholly or but for its first
  // word. Or no cycle record was ever there: the start event follows.
  struct Case {
    const char* name;
    bool written;
    int wordsKept;
  };
  for (const Case c :
       {Case{"not read", true, 0}, Case{"cut after its first word", true, 1}, Case{"absent", false, 0}}) {
    SCOPED_TRACE(c.name);
    RingWriter w;
    w.header(9, "11111111");
    if (c.written) {
      const int cycleAt = w.at;
      w.cycle(at(7, 0));
      for (int i = 4 * (cycleAt + c.wordsKept); i < 4 * (cycleAt + 4); ++i) w.image[i] = 0;
    } else {
      w.event(1);
    }
    for (int i = 0; i < 5; ++i) w.sample(40, 20, 60);
    w.at += 8;
    process(w, 17, at(8, 0), 2);
    MemorySink sink;
    ASSERT_EQ(importWith(sink, w.image), 0);
    ASSERT_EQ(sink.processes.size(), 1);
    EXPECT_EQ(sink.processes[0].row.sequence, 17);
    EXPECT_EQ(times(sink.samples), (QStringList{"08:00:00", "08:01:00"}));
  }
}

// A controller whose clock was set wrong still recorded a real process: its
// cycle record is there, whole, only its date does not exist. The process is
// kept, dated 1 January 2000, 00:00, with every sample.
TEST(RingImport, ACycleRecordWithAnImpossibleDateKeepsItsProcessAt2000) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute;
  };
  const Case cases[] = {
      {"30 February 2003", 2003, 2, 30, 9, 15},
      {"month 13", 2026, 13, 1, 9, 15},
      {"31 April", 2026, 4, 31, 9, 15},
      {"hour 24", 2026, 12, 13, 24, 0},
      {"minute 60", 2026, 12, 13, 9, 60},
      {"all zero", 2000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RingWriter w;
    RingWriter::Cycle wrong = at(0, 0, 2);
    wrong.year = c.year, wrong.month = c.month, wrong.day = c.day, wrong.hour = c.hour, wrong.minute = c.minute;
    w.header(9, "11111111");
    w.cycle(wrong);
    w.event(1);
    for (int i = 0; i < 3; ++i) w.sample(40, 20 + i, 60);
    w.event(3);
    w.sample(41, 90, 61);
    process(w, 17, at(8, 0), 2);

    MemorySink sink;
    ASSERT_EQ(importWith(sink, w.image), 0);
    ASSERT_EQ(sink.processes.size(), 2);
    const auto& p = sink.processes[0];
    EXPECT_EQ(p.row.sequence, 9);
    EXPECT_EQ(p.row.productId, "11111111");
    EXPECT_EQ(p.row.start.dateTimeText(), "2000-01-01 00:00:00");
    EXPECT_EQ(p.row.program, 7);
    QStringList stamps;
    for (const auto& s : sink.samplesOf(p.lp)) stamps.append(s.time.dateTimeText());
    EXPECT_EQ(stamps, (QStringList{"2000-01-01 00:00:00", "2000-01-01 00:02:00", "2000-01-01 00:04:00"}));
    EXPECT_DOUBLE_EQ(sink.samplesOf(p.lp).last().core, 90.0);
    EXPECT_EQ(sink.samplesOf(p.lp).first().setChamber, 85);
    ASSERT_TRUE(p.end.has_value());
    EXPECT_EQ(p.end->dateTimeText(), "2000-01-01 00:04:00");
    EXPECT_EQ(times(sink.samplesOf(sink.processes[1].lp)), (QStringList{"08:00:00", "08:01:00"}));

    // Read again, by either rule: known, nothing stored twice.
    for (auto rule : {DuplicateRule::MatchByLastProcess, DuplicateRule::MatchByStoredProcesses}) {
      ASSERT_EQ(importWith(sink, w.image, rule), 0);
      EXPECT_EQ(sink.processes.size(), 2);
      EXPECT_EQ(sink.samples.size(), 5);
    }
  }
}

TEST(RingImport, AProcessWithAnImpossibleDateAcrossTheRingsEndKeepsItsSamplesAfterTheWrap) {
  // The ring has wrapped; its only header, near the end, has no real date.
  // Read from that header on, the samples written at the ring's start after
  // the wrap belong to it.
  RingWriter w;
  w.at = 8150;
  RingWriter::Cycle wrong = at(0, 0);
  wrong.month = 2, wrong.day = 30;
  w.header(9, "11111111");
  w.cycle(wrong);
  w.event(1);
  for (int i = 0; i < 60; ++i) w.sample(40, i, 60);
  MemorySink sink;
  ASSERT_EQ(importWith(sink, w.image), 0);
  ASSERT_EQ(sink.processes.size(), 1);
  ASSERT_EQ(sink.samples.size(), 60);
  EXPECT_EQ(sink.samples.last().time.dateTimeText(), "2000-01-01 00:59:00");
  EXPECT_DOUBLE_EQ(sink.samples.last().core, 59.0);
}

TEST(RingImport, ARestartAfterAGapNeverContinuesTheProcessBeforeIt) {
  // Blocks not read (or erased words) lie between a process and the records
  // of a later one whose header is gone: its restart must not join them.
  RingWriter w;
  process(w, 17, at(8, 0), 3);
  w.at += 8;
  w.cycle(at(9, 0));
  w.event(8);
  for (int i = 0; i < 3; ++i) w.sample(40, 20, 60);
  w.event(3);
  w.sample(40, 21, 60);
  MemorySink sink;
  ASSERT_EQ(importWith(sink, w.image), 0);
  EXPECT_EQ(times(sink.samples), (QStringList{"08:00:00", "08:01:00", "08:02:00"}));
  EXPECT_FALSE(sink.processes[0].end.has_value());
}
