/*
 * Compares one controller's stored pro_main and pro_data rows with what the simulated controller
 * recorded, turning each mismatch into a counted, timed Finding. readStored loads the rows,
 * expectedRow turns a recorded sample into the values its row should hold, and compare runs a
 * one-shot Comparer. Comparer::run maps each stored process row to a recorded process and reports
 * extra, missing, wrongly headed and wrongly ended processes. It then hands each matched process's
 * samples to compareProcess, which walks recorded and stored times together and leaves each shared
 * time to compareAtTime, while missing folds absent samples into single lines.
 */
#include "tests/soak/comparison.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"

namespace soak {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
// Marks a NULL time or smoke column; valueText prints it as NULL.
constexpr std::int64_t kNull = std::numeric_limits<std::int64_t>::min();

// Column names in SampleField order, used in the finding texts.
const char* const kFieldNames[kFieldCount] = {"NrCyklu",      "NrFazy",        "TempKomory",    "TempBatonu",
                                              "Wilgotn",      "ZadTempKomory", "ZadTempBatonu", "ZadWilgotn",
                                              "ZadCzasCyklu", "CzasCyklu",     "AlarmStatus",   "Temp_Smoke"};

// The older model keeps a duration as days:hours:minutes in the hours,
// minutes and seconds of the time field.
std::int64_t daysHoursMinutes(int minutes) {
  // Days are capped at 23. For example, 1500 minutes gives 1 day, 1 hour and 0 minutes: ((1 * 60 +
  // 1) * 60 + 0) * 1000 = 3,660,000 ms, which the time field shows as 01:01:00.
  const std::int64_t days = std::min(minutes / 1440, 23);
  return ((days * 60 + minutes % 1440 / 60) * 60 + minutes % 60) * 1000;
}

// Whole minutes wrapped into a time of day: 1500 minutes is 90,000,000 ms, and taken modulo a day
// that leaves 3,600,000 (01:00:00).
std::int64_t timeOfDay(int minutes) { return minutes * kMinuteMs % DateTime::kMsPerDay; }

QString when(const DateTime& t) { return t.dateTimeText().left(16); }

QString valueText(int field, std::int64_t v) {
  if (v == kNull) return QStringLiteral("NULL");
  switch (field) {
    case kChamber:
    case kCore:
    case kSmoke:
      // The sign is written apart from the digits, so values between -1 and 0 keep it: -5 gives
      // "-0.5" and 805 gives "80.5".
      return QStringLiteral("%1%2.%3").arg(v < 0 ? "-" : "").arg(std::abs(v) / 10).arg(std::abs(v) % 10);
    case kSetDuration:
    case kElapsed:
      // Hours are not wrapped at 24, and a days:hours:minutes value shows as days, hours and
      // minutes in the three places.
      return QStringLiteral("%1:%2:%3")
          .arg(v / 3'600'000, 2, 10, QLatin1Char('0'))
          .arg(v / 60'000 % 60, 2, 10, QLatin1Char('0'))
          .arg(v / 1000 % 60, 2, 10, QLatin1Char('0'));
    default:
      return QString::number(v);
  }
}

QString processName(const sim::RecordedProcess& p) {
  return QStringLiteral("process %1 (started %2)").arg(p.sequence).arg(when(p.start));
}

QString sampleName(const SampleValues& s) {
  return QStringLiteral("sample %1 event %2").arg(when(s.time)).arg(s.v[kEvent]);
}

// Lists the time if it differs, then each field whose values differ, stored value first.
QString differences(const SampleValues& stored, const SampleValues& recorded) {
  QStringList out;
  if (stored.time != recorded.time)
    out << QStringLiteral("DataGodz stored %1, recorded %2")
               .arg(stored.time.dateTimeText(), recorded.time.dateTimeText());
  for (int f = 0; f < kFieldCount; ++f)
    if (stored.v[f] != recorded.v[f])
      out << QStringLiteral("%1 stored %2, recorded %3")
                 .arg(QLatin1String(kFieldNames[f]), valueText(f, stored.v[f]), valueText(f, recorded.v[f]));
  return out.join(QStringLiteral("; "));
}

QString optionalTime(const std::optional<DateTime>& t) { return t ? t->dateTimeText() : QStringLiteral("none"); }

// Which recorded process a stored row stands for: the same sequence number
// and identifier, the same start if there is one, else the nearest start.
int matchProcess(const QList<sim::RecordedProcess>& truth, const StoredProcessRow& row) {
  // A tie in distance keeps the earlier recorded process, and -1 means no process has both the
  // same sequence and the same identifier.
  int best = -1;
  std::int64_t bestDistance = 0;
  for (int i = 0; i < truth.size(); ++i) {
    const sim::RecordedProcess& p = truth[i];
    if (p.sequence != row.sequence || p.productId != row.productId) continue;
    const std::int64_t d = std::abs(p.start.ms() - row.start.ms());
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Holds references to truth and stored, which must outlive it; run moves result_ out, so each
// Comparer runs once.
class Comparer {
 public:
  Comparer(const Truth& truth, const StoredRecords& stored) : truth_(truth), stored_(stored) {}
  Comparison run();

 private:
  // One recorded sample at a given time: its index in the process, the row it should produce, and
  // whether it may be absent without fault.
  struct Expected {
    int sample;
    SampleValues values;
    bool mayBeMissing;
  };
  void compareProcess(int p, const QList<const StoredSampleRow*>& rows);
  void compareAtTime(int p, const QList<Expected>& expected, const QList<const StoredSampleRow*>& stored);
  void missing(int p, const QList<int>& samples);
  // row names the pro_data row; addForRow sets processRow instead, for findings about a pro_main
  // row.
  void add(Finding::Kind kind, DateTime time, QString text, std::optional<qint64> row = {}, int count = 1) {
    result_.findings.append({kind, time, count, row, {}, std::move(text)});
  }
  void addForRow(Finding::Kind kind, DateTime time, QString text, qint64 processRow, int count = 1) {
    result_.findings.append({kind, time, count, {}, processRow, std::move(text)});
  }

  const Truth& truth_;
  const StoredRecords& stored_;
  Comparison result_;
};

Comparison Comparer::run() {
  Counts& c = result_.counts;
  c.processesRecorded = static_cast<int>(truth_.processes.size());
  c.processesStored = static_cast<int>(stored_.processes.size());

  // Rows to recorded processes; the first row of each is its own, any other
  // one a second copy.
  std::map<qint64, int> processOfRow;
  // processOfRow holds -1 for a row that matches no recorded process; rowsOf gathers every stored
  // row matched to each process, possibly several.
  std::vector<QList<const StoredProcessRow*>> rowsOf(truth_.processes.size());
  for (const StoredProcessRow& row : stored_.processes) {
    const int p = matchProcess(truth_.processes, row);
    processOfRow[row.lp] = p;
    if (p >= 0) rowsOf[p].append(&row);
  }
  std::vector<QList<const StoredSampleRow*>> samplesOf(truth_.processes.size());
  // Samples under a matched row go to that row's process; all others are only counted per Lp_main.
  std::map<qint64, int> unmatchedRowSamples;
  for (const StoredSampleRow& s : stored_.samples) {
    const auto it = processOfRow.find(s.process);
    if (it != processOfRow.end() && it->second >= 0)
      samplesOf[it->second].append(&s);
    else
      ++unmatchedRowSamples[s.process];
  }

  // Each unmatched process row becomes one ProcessExtra finding, and all its samples count as
  // unrecorded.
  for (const StoredProcessRow& row : stored_.processes) {
    if (processOfRow[row.lp] >= 0) continue;
    const int n = unmatchedRowSamples[row.lp];
    ++c.processesExtra;
    c.unrecorded += n;
    addForRow(Finding::Kind::ProcessExtra, row.start,
              QStringLiteral("process row Lp %1 (sequence %2, identifier '%3', program %4, start %5) matches no "
                             "recorded process; its %6 samples were recorded by nobody")
                  .arg(row.lp)
                  .arg(row.sequence)
                  .arg(row.productId)
                  .arg(row.program)
                  .arg(row.start.dateTimeText())
                  .arg(n),
              row.lp, n);
  }

  for (int p = 0; p < truth_.processes.size(); ++p) {
    const sim::RecordedProcess& rec = truth_.processes[p];
    for (int s = 0; s < rec.samples.size(); ++s) {
      // Samples overwritten before any download count as lostUnread and are left out of
      // samplesRecorded.
      if (truth_.mayBeMissing[p][s])
        ++c.lostUnread;
      else
        ++c.samplesRecorded;
    }
    const QList<const StoredProcessRow*>& rows = rowsOf[p];
    if (rows.isEmpty()) {
      QList<int> all;
      for (int s = 0; s < rec.samples.size(); ++s)
        if (!truth_.mayBeMissing[p][s]) all.append(s);
      // A process whose samples were all overwritten unread needs no row, but a process with no
      // samples at all still counts as missing.
      if (all.isEmpty() && !rec.samples.isEmpty()) continue;  // never readable: nothing to store
      ++c.processesMissing;
      c.missing += static_cast<int>(all.size());
      add(Finding::Kind::ProcessMissing, rec.start,
          QStringLiteral("%1 not stored: %2 samples missing").arg(processName(rec)).arg(all.size()), {},
          static_cast<int>(all.size()));
      continue;
    }
    // The first row by its number is the process's own.
    const StoredProcessRow* own = *std::min_element(
        rows.begin(), rows.end(), [](const StoredProcessRow* a, const StoredProcessRow* b) { return a->lp < b->lp; });
    for (const StoredProcessRow* row : rows) {
      if (row == own) continue;
      ++c.processesExtra;
      addForRow(Finding::Kind::ProcessExtra, row->start,
                QStringLiteral("%1 stored again as row Lp %2 (start %3)")
                    .arg(processName(rec))
                    .arg(row->lp)
                    .arg(row->start.dateTimeText()),
                row->lp);
    }
    QStringList head;
    // Only start and program are checked, since matchProcess already required sequence and
    // identifier to agree.
    if (own->start != rec.start)
      head << QStringLiteral("DataGodzina stored %1, recorded %2")
                  .arg(own->start.dateTimeText(), rec.start.dateTimeText());
    if (own->program != rec.program)
      head << QStringLiteral("NrProgramu stored %1, recorded %2").arg(own->program).arg(rec.program);
    if (!head.isEmpty()) {
      ++c.headsWrong;
      addForRow(
          Finding::Kind::HeadWrong, rec.start,
          QStringLiteral("%1 row Lp %2: %3").arg(processName(rec)).arg(own->lp).arg(head.join(QStringLiteral("; "))),
          own->lp);
    }
    if (own->end != rec.end) {
      ++c.endsWrong;
      // Timed at the recorded end, or at the start when the recorded process has no end.
      add(Finding::Kind::EndWrong, rec.end.value_or(rec.start),
          QStringLiteral("%1 row Lp %2: KoniecDT stored %3, recorded %4")
              .arg(processName(rec))
              .arg(own->lp)
              .arg(optionalTime(own->end), optionalTime(rec.end)));
    }
    compareProcess(p, samplesOf[p]);
  }
  // stable_sort keeps findings of equal time in the order they were added.
  std::stable_sort(result_.findings.begin(), result_.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.time < b.time; });
  return std::move(result_);
}

void Comparer::compareProcess(int p, const QList<const StoredSampleRow*>& rows) {
  const sim::RecordedProcess& rec = truth_.processes[p];
  // Both sides are grouped by time in ms in ordered maps, so the loop below is a merge over sorted
  // times: equal keys are taken together, otherwise only the smaller one.
  std::map<std::int64_t, QList<Expected>> expected;
  for (int s = 0; s < rec.samples.size(); ++s)
    expected[rec.samples[s].time.ms()].append({s, expectedRow(rec.samples[s], truth_.paged, truth_.humidityZero),
                                               static_cast<bool>(truth_.mayBeMissing[p][s])});
  std::map<std::int64_t, QList<const StoredSampleRow*>> stored;
  for (const StoredSampleRow* r : rows) stored[r->values.time.ms()].append(r);

  QList<int> missingRun;  // consecutive missing samples, told as one line
  // flush reports the pending run of missing samples as one finding and starts a new run.
  auto flush = [&] {
    if (!missingRun.isEmpty()) missing(p, missingRun);
    missingRun.clear();
  };
  auto e = expected.begin();
  auto s = stored.begin();
  while (e != expected.end() || s != stored.end()) {
    const bool takeExpected = s == stored.end() || (e != expected.end() && e->first <= s->first);
    const bool takeStored = e == expected.end() || (s != stored.end() && s->first <= e->first);
    const QList<Expected> none;
    const QList<const StoredSampleRow*> noRows;
    const QList<Expected>& ex = takeExpected ? e->second : none;
    const QList<const StoredSampleRow*>& st = takeStored ? s->second : noRows;
    // At a time only the recording has, each sample that must be present extends the run, while
    // one that may be missing ends it.
    if (st.isEmpty()) {
      for (const Expected& x : ex) {
        if (x.mayBeMissing) {
          flush();
        } else {
          missingRun.append(x.sample);
        }
      }
    } else {
      // A stored time ends any run, so with 10:00, 10:01 and 10:02 expected and only 10:02 stored,
      // one finding covers two samples. With nothing expected at a stored time, its rows all come
      // out doubled or unrecorded.
      flush();
      compareAtTime(p, ex, st);
    }
    if (takeExpected) ++e;
    if (takeStored) ++s;
  }
  flush();
}

void Comparer::compareAtTime(int p, const QList<Expected>& expected, const QList<const StoredSampleRow*>& stored) {
  Counts& c = result_.counts;
  const sim::RecordedProcess& rec = truth_.processes[p];
  // Copies of a row stored before are doubles, whatever they hold.
  QList<const StoredSampleRow*> unique;
  // A row equal in every value to one kept earlier at this time counts as doubled and takes no
  // further part.
  for (const StoredSampleRow* r : stored) {
    const bool copy =
        std::any_of(unique.begin(), unique.end(), [&](const StoredSampleRow* u) { return u->values == r->values; });
    if (!copy) {
      unique.append(r);
      continue;
    }
    ++c.doubled;
    add(Finding::Kind::Doubled, r->values.time,
        QStringLiteral("%1 of %2 stored twice (again as row Lp %3)")
            .arg(sampleName(r->values), processName(rec))
            .arg(r->lp),
        r->lp);
  }
  // Rows equal to a recorded sample first; the rest pair up in order.
  QList<bool> paired(expected.size(), false);
  QList<const StoredSampleRow*> rest;
  // Exact matches pair first, each expected sample at most once, so a differing row never takes a
  // sample that another row matches exactly.
  for (const StoredSampleRow* r : unique) {
    int match = -1;
    for (int i = 0; i < expected.size() && match < 0; ++i)
      if (!paired[i] && expected[i].values == r->values) match = i;
    if (match >= 0)
      paired[match] = true;
    else
      rest.append(r);
  }
  int next = 0;
  // Leftover rows pair in order with unpaired expected samples as differing: with A and B expected
  // and A', A stored, A pairs with A and A' with B. Rows beyond those are unrecorded, and their
  // text lists every field.
  for (const StoredSampleRow* r : rest) {
    while (next < expected.size() && paired[next]) ++next;
    if (next < expected.size()) {
      paired[next] = true;
      ++c.differing;
      add(Finding::Kind::Differing, r->values.time,
          QStringLiteral("%1 of %2, row Lp %3: %4")
              .arg(sampleName(expected[next].values), processName(rec))
              .arg(r->lp)
              .arg(differences(r->values, expected[next].values)),
          r->lp);
      continue;
    }
    ++c.unrecorded;
    QStringList fields;
    for (int f = 0; f < kFieldCount; ++f)
      fields << QStringLiteral("%1 %2").arg(QLatin1String(kFieldNames[f]), valueText(f, r->values.v[f]));
    add(Finding::Kind::Unrecorded, r->values.time,
        QStringLiteral("%1 of %2, row Lp %3: recorded by nobody (%4)")
            .arg(sampleName(r->values), processName(rec))
            .arg(r->lp)
            .arg(fields.join(QStringLiteral(", "))),
        r->lp);
  }
  // Expected samples left unpaired are missing unless they may be.
  QList<int> gone;
  for (int i = 0; i < expected.size(); ++i)
    if (!paired[i] && !expected[i].mayBeMissing) gone.append(expected[i].sample);
  if (!gone.isEmpty()) missing(p, gone);
}

void Comparer::missing(int p, const QList<int>& samples) {
  const sim::RecordedProcess& rec = truth_.processes[p];
  // samples must not be empty, since first() and last() are read; the text names the single
  // sample, or the range with its non-zero events.
  result_.counts.missing += static_cast<int>(samples.size());
  const sim::RecordedSample& first = rec.samples[samples.first()];
  const sim::RecordedSample& last = rec.samples[samples.last()];
  QString events;
  for (int s : samples)
    if (rec.samples[s].event != 0)
      events += QStringLiteral(" %1@%2").arg(rec.samples[s].event).arg(when(rec.samples[s].time).mid(11));
  add(Finding::Kind::Missing, first.time,
      samples.size() == 1
          ? QStringLiteral("sample %1 event %2 of %3 missing")
                .arg(when(first.time))
                .arg(first.event)
                .arg(processName(rec))
          : QStringLiteral("%1 samples %2 .. %3 of %4 missing%5")
                .arg(samples.size())
                .arg(when(first.time), when(last.time), processName(rec),
                     events.isEmpty() ? QString() : QStringLiteral(" (events") + events + QLatin1Char(')')),
      {}, static_cast<int>(samples.size()));
}

}  // namespace

// Adds each field of o, so counts from several comparisons can be summed.
Counts& Counts::operator+=(const Counts& o) {
  processesRecorded += o.processesRecorded;
  processesStored += o.processesStored;
  processesMissing += o.processesMissing;
  processesExtra += o.processesExtra;
  headsWrong += o.headsWrong;
  endsWrong += o.endsWrong;
  samplesRecorded += o.samplesRecorded;
  missing += o.missing;
  doubled += o.doubled;
  differing += o.differing;
  unrecorded += o.unrecorded;
  lostUnread += o.lostUnread;
  return *this;
}

QString kindName(Finding::Kind kind) {
  switch (kind) {
    case Finding::Kind::Missing:
      return QStringLiteral("missing");
    case Finding::Kind::Doubled:
      return QStringLiteral("doubled");
    case Finding::Kind::Differing:
      return QStringLiteral("differing");
    case Finding::Kind::Unrecorded:
      return QStringLiteral("unrecorded");
    case Finding::Kind::ProcessMissing:
      return QStringLiteral("process missing");
    case Finding::Kind::ProcessExtra:
      return QStringLiteral("process extra");
    case Finding::Kind::HeadWrong:
      return QStringLiteral("process head wrong");
    case Finding::Kind::EndWrong:
      return QStringLiteral("end wrong");
  }
  // Reached only for a value outside the enumerators.
  return {};
}

// Must agree with readStored: non-paged rows read smoke as 0, so the expected smoke is 0 too, and
// the durations use the encoding the model's time fields hold.
SampleValues expectedRow(const sim::RecordedSample& s, bool paged, bool humidityZero) {
  SampleValues v;
  v.time = s.time;
  v.v[kCycle] = s.cycle;
  v.v[kPhase] = s.phase;
  v.v[kChamber] = s.chamberTenths;
  v.v[kCore] = s.coreTenths;
  v.v[kHumidity] = humidityZero ? 0 : s.humidity;
  v.v[kSetChamber] = s.setChamber;
  v.v[kSetCore] = s.setCore;
  v.v[kSetHumidity] = s.setHumidity;
  v.v[kSetDuration] = paged ? daysHoursMinutes(s.setMinutes) : timeOfDay(s.setMinutes);
  v.v[kElapsed] = paged ? daysHoursMinutes(s.elapsedMinutes) : timeOfDay(s.elapsedMinutes);
  v.v[kEvent] = s.event;
  v.v[kSmoke] = paged ? s.smokeTenths : 0;
  return v;
}

StoredRecords readStored(store::Database& db, int controller, bool paged) {
  StoredRecords out;
  // Rows come ordered by start, then Lp; a NULL start reads as a default DateTime, and a NULL end
  // as no end.
  QSqlQuery p = db.exec(QStringLiteral("SELECT Lp, DataGodzina, Id_procesu, NumerKolejny, NrProgramu, KoniecDT "
                                       "FROM pro_main WHERE Id_sterownika = ? ORDER BY DataGodzina, Lp"),
                        {controller});
  while (p.next())
    out.processes.append({p.value(0).toLongLong(), store::sqlvalue::timestamp(p.value(1)).value_or(DateTime{}),
                          p.value(2).toString(), p.value(3).toInt(), p.value(4).toInt(),
                          store::sqlvalue::timestamp(p.value(5))});

  // Samples are picked through their pro_main row's controller, so a row whose Lp_main has no
  // pro_main row is not read.
  QSqlQuery q =
      db.exec(QStringLiteral("SELECT d.Lp, d.Lp_main, d.DataGodz, d.NrCyklu, d.NrFazy, d.TempKomory, d.TempBatonu, "
                             "d.Wilgotn, d.ZadTempKomory, d.ZadTempBatonu, d.ZadWilgotn, d.ZadCzasCyklu, d.CzasCyklu, "
                             "d.AlarmStatus, d.Temp_Smoke FROM pro_data d JOIN pro_main m ON m.Lp = d.Lp_main "
                             "WHERE m.Id_sterownika = ? ORDER BY d.DataGodz, d.Lp"),
              {controller});
  // llround keeps floating error from shifting a value: -12.3 * 10 may come out just above -123
  // and still rounds to -123.
  auto tenths = [](const QVariant& v) { return static_cast<std::int64_t>(std::llround(v.toDouble() * 10)); };
  // A time the helper cannot give becomes kNull.
  auto time = [](const QVariant& v) { return store::sqlvalue::timeOfDay(v).value_or(kNull); };
  while (q.next()) {
    StoredSampleRow r;
    r.lp = q.value(0).toLongLong();
    r.process = q.value(1).toLongLong();
    SampleValues& s = r.values;
    s.time = store::sqlvalue::timestamp(q.value(2)).value_or(DateTime{});
    s.v[kCycle] = q.value(3).toInt();
    s.v[kPhase] = q.value(4).toInt();
    s.v[kChamber] = tenths(q.value(5));
    s.v[kCore] = tenths(q.value(6));
    s.v[kHumidity] = q.value(7).toInt();
    s.v[kSetChamber] = q.value(8).toInt();
    s.v[kSetCore] = q.value(9).toInt();
    s.v[kSetHumidity] = q.value(10).toInt();
    s.v[kSetDuration] = time(q.value(11));
    s.v[kElapsed] = time(q.value(12));
    s.v[kEvent] = q.value(13).toInt();
    // Non-paged rows always read 0 here, whatever the column holds; paged rows keep NULL as kNull
    // and otherwise take the column's integer value.
    s.v[kSmoke] = !paged ? 0 : q.value(14).isNull() ? kNull : q.value(14).toLongLong();
    out.samples.append(r);
  }
  return out;
}

// A fresh Comparer per call, since run moves its result out.
Comparison compare(const Truth& truth, const StoredRecords& stored) { return Comparer(truth, stored).run(); }

}  // namespace soak
