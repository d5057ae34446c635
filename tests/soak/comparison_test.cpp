// The soak's judge: a store that holds exactly what was recorded is clean,
// and each way of getting it wrong is counted as what it is.
#include "tests/soak/comparison.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks soak::compare against a fixed recording. recorded() builds two four-sample processes, and
// storedAsRecorded() turns them into the rows a faultless import would store. Each case then
// changes the truth or the stored rows before comparing. A case lists only the counts it expects
// to differ from a default Counts; every other count must match that default. clean() and an empty
// findings list must agree with whether any count besides lostUnread is set. The second test pins
// the exact text of one finding for a sample with two wrong fields.
constexpr std::int64_t kMinute = 60'000;

// Minute offsets from 06:00 on 29 February 2028: at(100) is 07:40 and at(50) is 06:50, so every
// sample here falls on the leap day.
DateTime at(int minute) { return DateTime::fromParts(2028, 2, 29, 6, 0).value().addMs(minute * kMinute); }

// Two processes of four samples; the second ends, the first was stopped.
soak::Truth recorded() {
  soak::Truth truth;
  for (int p = 0; p < 2; ++p) {
    sim::RecordedProcess rec;
    // Process 0 gets sequence 65535 and process 1 gets 65534; the finding text checked below names
    // 65535, the first process.
    rec.sequence = 65535 - p;
    rec.productId = QStringLiteral("12345678");
    rec.program = 3;
    rec.start = at(100 * p);
    for (int s = 0; s < 4; ++s) {
      sim::RecordedSample sample;
      sample.time = at(100 * p + s);
      sample.cycle = 1;
      sample.chamberTenths = 600 + s;
      sample.elapsedMinutes = s;
      sample.event = s == 0 ? 1 : s == 3 ? 3 : 0;
      rec.samples.append(sample);
    }
    // The end is the last sample's time, at(100*p+3); the "no end" case resets it on the stored
    // row.
    rec.end = rec.samples.last().time;
    truth.processes.append(rec);
    // By default no sample may be missing; only the lostUnread case flags one.
    truth.mayBeMissing.push_back(std::vector<bool>(4, false));
  }
  return truth;
}

// What a faultless import stores of it.
soak::StoredRecords storedAsRecorded(const soak::Truth& truth) {
  soak::StoredRecords out;
  // Sample rows are numbered from 100, so the first process holds Lp 100 to 103 and the second
  // holds 104 to 107; the third sample is Lp 102, as the second test expects.
  qint64 sampleRow = 100;
  for (int p = 0; p < truth.processes.size(); ++p) {
    const sim::RecordedProcess& rec = truth.processes[p];
    // Process rows take Lp p+1, that is 1 and 2, and each sample row links to its process by that
    // number.
    out.processes.append({p + 1, rec.start, rec.productId, rec.sequence, rec.program, rec.end});
    for (const sim::RecordedSample& s : rec.samples)
      out.samples.append({sampleRow++, p + 1, soak::expectedRow(s, truth.paged, truth.humidityZero)});
  }
  return out;
}

struct Case {
  const char* what;
  std::function<void(soak::Truth&, soak::StoredRecords&)> change;
  soak::Counts expected;  // only the counts that must differ from 0 (recorded/stored are checked apart)
};

// Sets Counts fields through member pointers: counts({{&C::missing, 1}}) sets missing to 1 and
// leaves every other field as a default Counts has it.
soak::Counts counts(std::initializer_list<std::pair<int soak::Counts::*, int>> values) {
  soak::Counts c;
  for (const auto& [field, v] : values) c.*field = v;
  return c;
}

}  // namespace

TEST(SoakComparison, EachKindOfDifferenceIsCountedAsItself) {
  using C = soak::Counts;
  const Case cases[] = {
      {"stored as recorded", [](soak::Truth&, soak::StoredRecords&) {}, {}},
      {"a sample missing", [](soak::Truth&, soak::StoredRecords& s) { s.samples.removeAt(2); },
       counts({{&C::missing, 1}})},
      {"a sample stored twice",
       [](soak::Truth&, soak::StoredRecords& s) {
         // The copy gets a new Lp but keeps its process and values, so it matches the recorded
         // sample a second time and counts as doubled, not unrecorded.
         auto copy = s.samples[2];
         copy.lp = 999;
         s.samples.append(copy);
       },
       counts({{&C::doubled, 1}})},
      {"a field differing",
       [](soak::Truth&, soak::StoredRecords& s) { s.samples[2].values.v[soak::kElapsed] += kMinute; },
       counts({{&C::differing, 1}})},
      {"a sample nobody recorded",
       [](soak::Truth&, soak::StoredRecords& s) {
         // Same process and a new Lp, but stamped at(50), a time no recorded sample has; the first
         // process's samples lie at minutes 0 to 3.
         auto extra = s.samples[2];
         extra.lp = 999;
         extra.values.time = at(50);
         s.samples.append(extra);
       },
       counts({{&C::unrecorded, 1}})},
      {"a process not stored",
       [](soak::Truth&, soak::StoredRecords& s) {
         // Dropping the second process row together with its four sample rows (indices 4 to 7)
         // counts one process missing and four samples missing.
         s.processes.removeAt(1);
         s.samples.remove(4, 4);
       },
       counts({{&C::processesMissing, 1}, {&C::missing, 4}})},
      {"a process stored twice",
       [](soak::Truth&, soak::StoredRecords& s) {
         // A second row for the first process under Lp 9 counts as extra. Its samples stay linked
         // to Lp 1, so no sample count moves.
         auto again = s.processes[0];
         again.lp = 9;
         s.processes.append(again);
       },
       counts({{&C::processesExtra, 1}})},
      {"a process row nobody recorded, with a sample",
       [](soak::Truth&, soak::StoredRecords& s) {
         // A row under Lp 9 whose start and product match no recording counts as an extra process.
         // The sample pointed at it counts as unrecorded rather than doubled.
         s.processes.append({9, DateTime::fromParts(2000, 1, 1).value(), QStringLiteral("00000000"), 1, 0, {}});
         auto stray = s.samples[0];
         stray.lp = 999;
         stray.process = 9;
         s.samples.append(stray);
       },
       counts({{&C::processesExtra, 1}, {&C::unrecorded, 1}})},
      {"a wrong start", [](soak::Truth&, soak::StoredRecords& s) { s.processes[0].start = at(1); },
       counts({{&C::headsWrong, 1}})},
      {"no end where one was recorded", [](soak::Truth&, soak::StoredRecords& s) { s.processes[1].end.reset(); },
       counts({{&C::endsWrong, 1}})},
      {"a sample overwritten before any download, not stored",
       [](soak::Truth& t, soak::StoredRecords& s) {
         // The flag marks this sample as possibly overwritten before any download, so its absence
         // counts as lostUnread, not missing, and samplesRecorded drops to 7.
         t.mayBeMissing[0][1] = true;
         s.samples.removeAt(1);
       },
       counts({{&C::lostUnread, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soak::Truth truth = recorded();
    soak::StoredRecords stored = storedAsRecorded(truth);
    c.change(truth, stored);
    const soak::Comparison r = soak::compare(truth, stored);
    const soak::Counts& got = r.counts;
    EXPECT_EQ(got.processesMissing, c.expected.processesMissing);
    EXPECT_EQ(got.processesExtra, c.expected.processesExtra);
    EXPECT_EQ(got.headsWrong, c.expected.headsWrong);
    EXPECT_EQ(got.endsWrong, c.expected.endsWrong);
    EXPECT_EQ(got.missing, c.expected.missing);
    EXPECT_EQ(got.doubled, c.expected.doubled);
    EXPECT_EQ(got.differing, c.expected.differing);
    EXPECT_EQ(got.unrecorded, c.expected.unrecorded);
    EXPECT_EQ(got.lostUnread, c.expected.lostUnread);
    // Eight samples were recorded, less those allowed to be lost unread.
    EXPECT_EQ(got.samplesRecorded, 8 - c.expected.lostUnread);
    // lostUnread is left out, so a sample lost before any download leaves the comparison clean.
    const bool clean = c.expected.processesMissing + c.expected.processesExtra + c.expected.headsWrong +
                           c.expected.endsWrong + c.expected.missing + c.expected.doubled + c.expected.differing +
                           c.expected.unrecorded ==
                       0;
    EXPECT_EQ(got.clean(), clean);
    EXPECT_EQ(r.findings.isEmpty(), clean);
  }
}

TEST(SoakComparison, ADifferingSampleIsToldByFieldWithBothValues) {
  soak::Truth truth = recorded();
  soak::StoredRecords stored = storedAsRecorded(truth);
  // The sample's elapsed time goes from 2 to 3 minutes and its chamber reading from 602 to 612
  // tenths, so the single finding must name both fields with the stored and recorded values.
  stored.samples[2].values.v[soak::kElapsed] = 3 * kMinute;
  stored.samples[2].values.v[soak::kChamber] = 612;
  const soak::Comparison r = soak::compare(truth, stored);
  ASSERT_EQ(r.findings.size(), 1);
  EXPECT_EQ(r.findings[0].row, 102);
  EXPECT_EQ(r.findings[0].text.toStdString(),
            "sample 2028-02-29 06:02 event 0 of process 65535 (started 2028-02-29 06:00), row Lp 102: "
            "TempKomory stored 61.2, recorded 60.2; CzasCyklu stored 00:03:00, recorded 00:02:00");
}
