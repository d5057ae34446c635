// What a simulated controller recorded over days, taken by many downloads
// (with clears between some, the ring wrapping, a pause), ends up in the
// process tables once, sample for sample as the controller recorded it.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "link/twatekrs.h"
#include "sim/program.h"
#include "store/download/tableimporter.h"
#include "store/engine/sqlvalue.h"
#include "store/module/datamodule1.h"
#include "tests/download/downloadfixture.h"

using download_testing::DownloadFixture;
using sim::Protocol;
namespace rc = kwzlink::rc;
namespace command = kwzlink::command;

namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

DateTime startTime() { return DateTime::fromParts(2026, 4, 6, 5, 0).value(); }

struct StoredSample {
  DateTime time;
  int cycle, phase;
  int chamberTenths, coreTenths, humidity;
  int setChamber, setCore, setHumidity;
  std::int64_t setDurationMs, elapsedMs;
  int event;
};

// The download plan of one controller: every `everyHours` a monitor-like
// state read and download; `clearUntil`/`clearFrom` say when the controller
// record asks for the buffer to be cleared (protocol 0).
struct Plan {
  const char* type;
  Protocol protocol;
  int hours;
  int everyHours;
  int clearUntil;  // clear while hour < clearUntil ...
  int clearFrom;   // ... or hour >= clearFrom
};

void PrintTo(const Plan& plan, std::ostream* os) {
  *os << plan.type << (plan.protocol == Protocol::Block ? " protocol 1, " : " protocol 0, ") << plan.hours << " h";
}

}  // namespace

class RecordedProcessTest : public DownloadFixture, public testing::WithParamInterface<Plan> {
 protected:
  void SetUp() override {
    store::DataModuleOptions o;
    o.directory = dir.path(QStringLiteral("DANE"));
    o.workingDirectory = dir.path();
    o.askAdministratorPassword = false;
    module = std::make_unique<store::TDataModule1>(std::move(o));
    tables = std::make_unique<store::TableImporter>(*module);
    activeImporter = tables.get();
  }
  void TearDown() override {
    activeImporter = &importer;
    tables.reset();
    module.reset();
  }

  int addControllerRecord(const QString& typeText) {
    auto& t = *module->Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Wędzarnia 2"));
    t.setValue(QStringLiteral("TypSterow"), typeText);
    t.post();
    return t.asInt(QStringLiteral("Id_numer"));
  }

  // As the monitor: read the state (identifying the first time), then
  // download with a copy of it.
  void monitorDownload() {
    ASSERT_EQ(runThread(command::CurrentState), rc::Ok);
    kwzlink::CurrentStateRecord copy = link.CurrentState;
    ASSERT_EQ(runThread(command::Download, reinterpret_cast<std::intptr_t>(&copy)), rc::Ok);
    ASSERT_EQ(copy.result, rc::Ok);
    ++downloads;
  }

  QList<StoredSample> storedSamples(qint64 lp) {
    QSqlQuery q = module->database().exec(
        QStringLiteral("SELECT DataGodz, NrCyklu, NrFazy, TempKomory, TempBatonu, Wilgotn, ZadTempKomory, "
                       "ZadTempBatonu, ZadWilgotn, ZadCzasCyklu, CzasCyklu, AlarmStatus FROM pro_data "
                       "WHERE Lp_main = ? ORDER BY DataGodz, Lp"),
        {lp});
    QList<StoredSample> out;
    while (q.next()) {
      out.append({store::sqlvalue::timestamp(q.value(0)).value_or(DateTime{}), q.value(1).toInt(), q.value(2).toInt(),
                  static_cast<int>(std::lround(q.value(3).toDouble() * 10)),
                  static_cast<int>(std::lround(q.value(4).toDouble() * 10)), q.value(5).toInt(), q.value(6).toInt(),
                  q.value(7).toInt(), q.value(8).toInt(), store::sqlvalue::timeOfDay(q.value(9)).value_or(-1),
                  store::sqlvalue::timeOfDay(q.value(10)).value_or(-1), q.value(11).toInt()});
    }
    return out;
  }

  std::unique_ptr<store::TDataModule1> module;
  std::unique_ptr<store::TableImporter> tables;
  int downloads = 0;
};

TEST_P(RecordedProcessTest, EveryProcessOnceWithEverySampleOnceAsRecorded) {
  const Plan plan = GetParam();
  const QString typeText = QStringLiteral("TYP: ") + QLatin1String(plan.type);
  link.Current.id = addControllerRecord(typeText);
  sim::Controller& c = addRecorder(QLatin1String(plan.type), plan.protocol);

  c.updateState([](sim::ControllerState& s) {
    s.clock = sim::SimClock::fromDateTime(startTime());
    s.clockRunning = true;
  });
  sim::RecorderSettings settings;
  settings.programs = {
      *sim::parseProgram(QStringLiteral("1:120/60/40/50;180/80/72/30/2;180/75/70/0/3@12345678"), nullptr),
      *sim::parseProgram(QStringLiteral("2:90/55/30/60;95/85/72/20/2@87654321"), nullptr)};
  settings.interval = 1;
  settings.repeat = true;
  settings.gapMinutes = 7;
  c.setRecorder(settings);
  ASSERT_EQ(c.process(QStringLiteral("start 1")), QString());

  for (int hour = 0; hour < plan.hours; ++hour) {
    if (hour == 3) {
      // A pause of 40 minutes in the middle of the first process.
      ASSERT_EQ(c.process(QStringLiteral("pause")), QString());
      clock.sleepMs(40 * kMinute);
      ASSERT_EQ(c.process(QStringLiteral("restart")), QString());
      clock.sleepMs(20 * kMinute);
    } else {
      clock.sleepMs(kHour);
    }
    if ((hour + 1) % plan.everyHours == 0) {
      link.Current.clearBuffer = hour < plan.clearUntil || hour >= plan.clearFrom;
      monitorDownload();
      if (HasFatalFailure()) return;
    }
  }
  // The last process ends; the download right after it takes the rest
  // before the next one could start.
  if (c.process(QStringLiteral("end")).isEmpty()) clock.sleepMs(kMinute);
  monitorDownload();
  if (HasFatalFailure()) return;

  const QList<sim::RecordedProcess> truth = c.recorded();
  bool wrapped = false;
  for (const auto& p : truth)
    for (const auto& s : p.samples) wrapped = wrapped || !s.inMemory;
  EXPECT_TRUE(wrapped) << "the ring never wrapped: the plan is too short";
  ASSERT_GE(truth.size(), 10);

  QSqlQuery q = module->database().exec(
      QStringLiteral("SELECT Lp, DataGodzina, Id_procesu, NumerKolejny, NrProgramu, KoniecDT FROM pro_main "
                     "WHERE Id_sterownika = ? ORDER BY DataGodzina, Lp"),
      {link.Current.id});
  // One line per process first: a process stored twice or missing shows
  // here at a glance.
  QStringList recordedLines, storedLines;
  for (const auto& p : truth)
    recordedLines.append(QStringLiteral("%1 %2 %3 %4 samples")
                             .arg(p.sequence)
                             .arg(p.start.dateTimeText(), p.end ? p.end->dateTimeText() : QString())
                             .arg(p.samples.size()));
  QSqlQuery summary = module->database().exec(
      QStringLiteral("SELECT m.NumerKolejny, m.DataGodzina, m.KoniecDT, (SELECT COUNT(*) FROM pro_data WHERE "
                     "Lp_main = m.Lp) FROM pro_main m WHERE m.Id_sterownika = ? ORDER BY m.DataGodzina, m.Lp"),
      {link.Current.id});
  while (summary.next()) {
    const auto start = store::sqlvalue::timestamp(summary.value(1));
    const auto end = store::sqlvalue::timestamp(summary.value(2));
    storedLines.append(QStringLiteral("%1 %2 %3 %4 samples")
                           .arg(summary.value(0).toInt())
                           .arg(start ? start->dateTimeText() : QString(), end ? end->dateTimeText() : QString())
                           .arg(summary.value(3).toInt()));
  }
  EXPECT_EQ(storedLines.join(QLatin1Char('\n')).toStdString(), recordedLines.join(QLatin1Char('\n')).toStdString());
  if (storedLines != recordedLines) return;

  int i = 0;
  for (; q.next(); ++i) {
    ASSERT_LT(i, truth.size()) << "more processes stored than recorded";
    const sim::RecordedProcess& p = truth[i];
    SCOPED_TRACE(testing::Message() << "process " << i << " sequence " << p.sequence);
    EXPECT_EQ(store::sqlvalue::timestamp(q.value(1)), p.start);
    EXPECT_EQ(q.value(2).toString(), p.productId);
    EXPECT_EQ(q.value(3).toInt(), p.sequence);
    EXPECT_EQ(q.value(4).toInt(), p.program);
    EXPECT_EQ(store::sqlvalue::timestamp(q.value(5)), p.end);

    const QList<StoredSample> stored = storedSamples(q.value(0).toLongLong());
    ASSERT_EQ(stored.size(), p.samples.size());
    for (int k = 0; k < stored.size(); ++k) {
      const sim::RecordedSample& t = p.samples[k];
      const StoredSample& s = stored[k];
      SCOPED_TRACE(testing::Message() << "sample " << k << " at " << t.time.dateTimeText().toStdString());
      EXPECT_EQ(s.time, t.time);
      EXPECT_EQ(s.cycle, t.cycle);
      EXPECT_EQ(s.phase, t.phase);
      EXPECT_EQ(s.chamberTenths, t.chamberTenths);
      EXPECT_EQ(s.coreTenths, t.coreTenths);
      EXPECT_EQ(s.humidity, t.humidity);
      EXPECT_EQ(s.setChamber, t.setChamber);
      EXPECT_EQ(s.setCore, t.setCore);
      EXPECT_EQ(s.setHumidity, t.setHumidity);
      EXPECT_EQ(s.setDurationMs, t.setMinutes * kMinute);
      EXPECT_EQ(s.elapsedMs, t.elapsedMinutes * kMinute);
      EXPECT_EQ(s.event, t.event);
      if (HasFailure()) return;  // one sample's story is enough
    }
  }
  EXPECT_EQ(i, truth.size());
  EXPECT_GE(downloads, plan.hours / plan.everyHours);
}

INSTANTIATE_TEST_SUITE_P(Plans, RecordedProcessTest,
                         testing::Values(
                             // Protocol 1: the blocks from the read position on, the ring wrapping
                             // after about four days.
                             Plan{"pvx372", Protocol::Block, 130, 9, 0, 1000},
                             // Protocol 0: the whole image each time; cleared during the first
                             // day and the last hours, kept (and so read again and again, and
                             // wrapping) in between.
                             Plan{"pvx5300", Protocol::Memory, 130, 9, 24, 126}),
                         [](const testing::TestParamInfo<Plan>& info) {
                           return info.param.protocol == Protocol::Block ? std::string("Protocol1")
                                                                         : std::string("Protocol0");
                         });
