// The store on a plant's worth of data: 100 000 processes and 10 000 000
// samples. Times the process list's first view (the newest 50 processes in
// date order with their names, in the user-mask identifier mode with two
// named parts and two additional registers) and the samples of one
// 10 000-sample process, each beside the same rows read by one bare SQL
// query. The pairs are timed alternately in the same iterations; the
// counter "ratio" is the store's time over the bare query's.
//
// The database is built once into $KWZ_BENCH_DIR (default
// /tmp/kwz-store-bench) and reused by later runs. Run on demand:
//   build/bench/store_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include "common/dialogs.h"
#include "store/engine/datasetmodel.h"
#include "store/engine/sqlvalue.h"
#include "store/module/datamodule1.h"

namespace {

constexpr int kProcesses = 100'000;
constexpr qint64 kSamples = 10'000'000;
constexpr int kBigProcessSamples = 10'000;
constexpr int kControllers = 24;
constexpr int kProducts = 2'000;

QString benchDir() {
  const QByteArray env = qgetenv("KWZ_BENCH_DIR");
  return env.isEmpty() ? QStringLiteral("/tmp/kwz-store-bench") : QString::fromLocal8Bit(env);
}

// One transaction, prepared statements, rows in key order: the way the
// import writes, only all at once.
void build(store::Database& db) {
  QElapsedTimer timer;
  timer.start();
  store::Transaction tx(db);
  QSqlQuery q(db.connection());
  q.prepare(
      QStringLiteral("INSERT INTO logger (Id_numer, NazwaSterow, Com, Adres485, Vtrans, KasujBufor, TypSterow, "
                     "PROTOKOL, Opcja1) VALUES (?, ?, 1, ?, 9600, 1, 'TYP: pvx372', 1, 0)"));
  for (int c = 1; c <= kControllers; ++c) {
    q.addBindValue(c);
    q.addBindValue(QStringLiteral("Komora %1").arg(c));
    q.addBindValue(c);
    q.exec();
  }
  q.prepare(QStringLiteral("INSERT INTO pro_name (Id_procesu, Nazwaprocesu) VALUES (?, ?)"));
  for (int p = 0; p < kProducts; ++p) {
    q.addBindValue(QStringLiteral("%1").arg(10'000'000 + p * 37));
    q.addBindValue(QStringLiteral("Wyrób nr %1").arg(p));
    q.exec();
  }
  QSqlQuery proc(db.connection()), sample(db.connection());
  proc.prepare(
      QStringLiteral("INSERT INTO pro_main (Lp, Id_sterownika, DataGodzina, Id_procesu, NrProgramu, "
                     "NumerKolejny, AlarmStatus, AlarmNumer, KoniecDT, Bits, ID_Mask) "
                     "VALUES (?, ?, ?, ?, ?, ?, 1, 0, ?, 0, 'AAAAAAAA')"));
  sample.prepare(
      QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, "
                     "TempBatonu, Wilgotn, ZadTempKomory, ZadTempBatonu, ZadWilgotn, ZadCzasCyklu, "
                     "AlarmStatus, Temp_Smoke) VALUES (?, ?, ?, 1, ?, ?, ?, ?, 80, 72, 50, '02:00:00.000', 0, 0)"));
  const DateTime first = DateTime::fromParts(2015, 1, 1).value();
  const qint64 regular = (kSamples - kBigProcessSamples) / (kProcesses - 1);
  qint64 extra = (kSamples - kBigProcessSamples) % (kProcesses - 1);
  for (int lp = 1; lp <= kProcesses; ++lp) {
    // Processes start about every 50 minutes across the years; one in the
    // middle of the table has 10 000 samples.
    const DateTime start = first.addMs(static_cast<qint64>(lp) * 50 * 60'000 + (lp * 7919 % 600) * 1000);
    const qint64 n = lp == kProcesses / 2 ? kBigProcessSamples : regular + (extra-- > 0 ? 1 : 0);
    proc.addBindValue(lp);
    proc.addBindValue(lp % kControllers + 1);
    proc.addBindValue(store::sqlvalue::timestampText(start));
    proc.addBindValue(QStringLiteral("%1").arg(10'000'000 + (lp % kProducts) * 37));
    proc.addBindValue(lp % 20);
    proc.addBindValue(lp);
    proc.addBindValue(store::sqlvalue::timestampText(start.addMs(n * 60'000)));
    if (!proc.exec()) throw store::StoreError(QStringLiteral("bench: process row failed"));
    for (qint64 i = 0; i < n; ++i) {
      sample.addBindValue(lp);
      sample.addBindValue(store::sqlvalue::timestampText(start.addMs(i * 60'000)));
      sample.addBindValue(static_cast<int>(i / 60 % 10 + 1));
      sample.addBindValue(store::sqlvalue::timeText(i * 60'000));
      sample.addBindValue(20.0 + static_cast<double>(i % 600) / 10.0);
      sample.addBindValue(4.0 + static_cast<double>(i % 700) / 10.0);
      sample.addBindValue(static_cast<int>(30 + i % 50));
      if (!sample.exec()) throw store::StoreError(QStringLiteral("bench: sample row failed"));
    }
  }
  tx.commit();
  std::fprintf(stderr, "store_bench: built %d processes and %lld samples in %.1f s\n", kProcesses,
               static_cast<long long>(kSamples), timer.elapsed() / 1000.0);
}

// The identifiers as the user-mask mode reads them: a product group (4
// digits), a variant (2) and two additional registers (1 each).
const QString kMask = QStringLiteral("AAAABB12");

// Names for the mask's parts, added to a database built before the mode was
// measured; idempotent.
void prepareMaskMode(store::Database& db) {
  if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main WHERE ID_Mask <> ?"), {kMask}).toInt() == 0) return;
  store::Transaction tx(db);
  db.exec(QStringLiteral("UPDATE pro_main SET ID_Mask = ?"), {kMask});
  for (int g = 1000; g <= 1007; ++g)
    db.exec(QStringLiteral("INSERT OR REPLACE INTO pro_name (Id_procesu, Nazwaprocesu) VALUES (?, ?)"),
            {QString::number(g), QStringLiteral("Grupa %1").arg(g)});
  for (int v = 0; v < 100; ++v)
    db.exec(QStringLiteral("INSERT OR REPLACE INTO pro_name (Id_procesu, Nazwaprocesu) VALUES (?, ?)"),
            {QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')), QStringLiteral("Odmiana %1").arg(v)});
  for (int d = 0; d < 10; ++d)
    db.exec(QStringLiteral("INSERT OR REPLACE INTO t1 (ID, opis) VALUES (?, ?)"),
            {QString::number(d), QStringLiteral("Osłonka %1").arg(d)});
  for (int d = 0; d < 5; ++d)  // the other digits show as themselves
    db.exec(QStringLiteral("INSERT OR REPLACE INTO t2 (ID, opis) VALUES (?, ?)"),
            {QString::number(d), QStringLiteral("Linia %1").arg(d)});
  tx.commit();
}

store::DataModuleOptions benchOptions(const QString& dir) {
  store::DataModuleOptions o;
  o.directory = dir;
  o.askAdministratorPassword = false;
  o.settings.setNumber(StationSettings::IdMode, 2);
  o.settings.setText(StationSettings::UserIdMask, kMask);
  return o;
}

struct Plant {
  std::unique_ptr<store::TDataModule1> dm;
  qint64 bigProcess = kProcesses / 2;
};

Plant& plant() {
  static Plant p = [] {
    Plant out;
    const QString dir = benchDir();
    QDir().mkpath(dir);
    const store::DataModuleOptions o = benchOptions(dir);
    out.dm = std::make_unique<store::TDataModule1>(o);
    if (out.dm->database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt() != kProcesses) {
      out.dm.reset();
      for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(QDir(dir).filePath(QString::fromLatin1(store::Database::kFileName) + QLatin1String(suffix)));
      {
        store::DataModuleOptions fresh = o;
        store::TDataModule1 creator(fresh);
        creator.CloseDatabase();
        build(creator.database());
      }
      out.dm = std::make_unique<store::TDataModule1>(o);
    }
    prepareMaskMode(out.dm->database());
    return out;
  }();
  return p;
}

const QStringList kListColumns{QStringLiteral("Lp"),         QStringLiteral("DataGodzina"),
                               QStringLiteral("Id_procesu"), QStringLiteral("nazwa_procesu"),
                               QStringLiteral("NrProgramu"), QStringLiteral("Nazwa_sterownika"),
                               QStringLiteral("KoniecDT"),   QStringLiteral("T1"),
                               QStringLiteral("T2"),         QStringLiteral("T3"),
                               QStringLiteral("T4"),         QStringLiteral("T5"),
                               QStringLiteral("T6"),         QStringLiteral("T7")};

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The newest 50 processes with the names the list shows, by one query: the
// controller's name, the two parts' names ("A   B" when they differ) and the
// two registers' descriptions (the digit itself when there is none).
void bareNewestProcesses(store::Database& db, benchmark::State& state) {
  QSqlQuery q = db.exec(QStringLiteral(
      "SELECT p.Lp, p.DataGodzina, p.Id_procesu, p.NrProgramu, l.NazwaSterow, p.KoniecDT, na.Nazwaprocesu, "
      "nb.Nazwaprocesu, d1.opis, d2.opis, substr(p.Id_procesu, 7, 1), substr(p.Id_procesu, 8, 1) "
      "FROM pro_main p LEFT JOIN logger l ON l.Id_numer = p.Id_sterownika "
      "LEFT JOIN pro_name na ON na.Id_procesu = substr(p.Id_procesu, 1, 4) "
      "LEFT JOIN pro_name nb ON nb.Id_procesu = substr(p.Id_procesu, 5, 2) "
      "LEFT JOIN t1 d1 ON d1.ID = substr(p.Id_procesu, 7, 1) LEFT JOIN t2 d2 ON d2.ID = substr(p.Id_procesu, 8, 1) "
      "ORDER BY p.DataGodzina DESC, p.Lp DESC LIMIT 50"));
  int n = 0;
  while (q.next()) {
    for (int c = 0; c < 6; ++c) benchmark::DoNotOptimize(q.value(c).toString());
    const QString a = q.value(6).toString(), b = q.value(7).toString();
    benchmark::DoNotOptimize(a != b ? a + QStringLiteral("   ") + b : a);
    benchmark::DoNotOptimize(q.value(8).isNull() ? q.value(10).toString() : q.value(8).toString());
    benchmark::DoNotOptimize(q.value(9).isNull() ? q.value(11).toString() : q.value(9).toString());
    ++n;
  }
  if (n != 50) state.SkipWithError("bare query did not give 50 rows");
}

void readNewest(store::DatasetModel& model) {
  const int rows = model.rowCount();
  for (int r = rows - 1; r >= rows - 50; --r)
    for (int c = 0; c < kListColumns.size(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

// Each iteration runs `prepare` untimed, then times the store's way (the
// benchmark's own time) and the bare query in turn; the ratio of their
// totals and the bare query's time go to the counters.
void againstBare(benchmark::State& state, const std::function<void()>& store, const std::function<void()>& bare,
                 const std::function<void()>& prepare = {}) {
  double storeMs = 0, bareMs = 0;
  for (auto _ : state) {
    if (prepare) prepare();
    auto t = Clock::now();
    store();
    const double ms = msSince(t);
    state.SetIterationTime(ms / 1000);
    storeMs += ms;
    t = Clock::now();
    bare();
    bareMs += msSince(t);
  }
  state.counters["ratio"] = bareMs > 0 ? storeMs / bareMs : 0;
  state.counters["bare_ms"] = bareMs / static_cast<double>(state.iterations());
}

// The process list's grid as the window shows it again (the list reloaded,
// nothing written since): rows counted and read are kept, the names of the
// newest 50 made anew.
void BM_NewestProcesses_Grid(benchmark::State& state) {
  auto& dm = *plant().dm;
  store::DatasetModel model(*dm.Tab_procmain, kListColumns);
  readNewest(model);
  againstBare(
      state,
      [&] {
        model.reload();
        readNewest(model);
      },
      [&] { bareNewestProcesses(dm.database(), state); });
}

// The grid's first view: a new model, so the rows are counted and read.
void BM_NewestProcesses_GridFirstView(benchmark::State& state) {
  auto& dm = *plant().dm;
  againstBare(
      state,
      [&] {
        store::DatasetModel model(*dm.Tab_procmain, kListColumns);
        readNewest(model);
      },
      [&] { bareNewestProcesses(dm.database(), state); });
}

// The grid shown again after a write elsewhere in the database (one that
// leaves the rows as they were): nothing kept can be trusted, so the rows
// and every name are read anew.
void BM_NewestProcesses_GridAfterWrite(benchmark::State& state) {
  auto& dm = *plant().dm;
  store::DatasetModel model(*dm.Tab_procmain, kListColumns);
  readNewest(model);
  againstBare(
      state,
      [&] {
        model.reload();
        readNewest(model);
      },
      [&] { bareNewestProcesses(dm.database(), state); },
      [&] { dm.database().exec(QStringLiteral("UPDATE pro_main SET Bits = Bits WHERE Lp = 1")); });
}

// What the window must do within a frame or two (16 ms each): a filter
// applied and the list shown at its newest rows, then scrolled to its
// oldest.
void BM_ProcessList_FilterNewestOldest(benchmark::State& state) {
  auto& dm = *plant().dm;
  store::DatasetModel model(*dm.Tab_procmain, kListColumns);
  for (auto _ : state) {
    dm.processFilter.reset();
    dm.processFilter.active = true;
    switch (state.range(0)) {
      case 0:
        dm.processFilter.productId = QStringLiteral("10000370");
        break;
      case 1:
        dm.processFilter.controller = 5;
        break;
      default:
        dm.processFilter.from = DateTime::fromParts(2020, 6, 1).value();
        dm.processFilter.to = DateTime::fromParts(2020, 6, 30).value();
    }
    dm.applyProcessFilter();
    const int rows = model.rowCount();
    for (int r : {rows - 1, 0})
      for (int k = 0; k < std::min(rows, 50); ++k)
        for (int c = 0; c < kListColumns.size(); ++c)
          benchmark::DoNotOptimize(model.data(model.index(r == 0 ? k : r - k, c)));
  }
  dm.processFilter.reset();
  dm.applyProcessFilter();
}

// The same through the table cursor: last record, then 49 back.
void BM_NewestProcesses_Cursor(benchmark::State& state) {
  auto& t = *plant().dm->Tab_procmain;
  for (auto _ : state) {
    t.refresh();
    t.last();
    for (int i = 0; i < 50; ++i) {
      for (const QString& c : kListColumns) benchmark::DoNotOptimize(t.text(c));
      t.prior();
    }
  }
}

void BM_NewestProcesses_BareSql(benchmark::State& state) {
  auto& db = plant().dm->database();
  for (auto _ : state) bareNewestProcesses(db, state);
}

// The samples grid of the process list: every stored field of the 10 000
// samples of one process, through the detail table.
void datasetSamples(store::TDataModule1& dm, const QStringList& fields, benchmark::State& state) {
  dm.Tab_procmain->locate({QStringLiteral("Lp")}, {plant().bigProcess});
  auto& samples = *dm.Tab_procdata;
  int n = 0;
  for (samples.first(); !samples.eof(); samples.next()) {
    const store::Record r = samples.current();
    for (const QString& f : fields) benchmark::DoNotOptimize(r.text(f));
    ++n;
  }
  if (n != kBigProcessSamples) state.SkipWithError("wrong sample count");
}

void bareSamples(store::Database& db, benchmark::State& state) {
  QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM pro_data WHERE Lp_main = ? ORDER BY Lp"), {plant().bigProcess});
  int n = 0;
  while (q.next()) {
    for (int c = 0; c < 15; ++c) benchmark::DoNotOptimize(q.value(c).toString());
    ++n;
  }
  if (n != kBigProcessSamples) state.SkipWithError("wrong sample count");
}

void BM_ProcessSamples_Dataset(benchmark::State& state) {
  auto& dm = *plant().dm;
  QStringList fields;
  for (const auto& d : dm.Tab_procdata->definition().fields) fields.append(d.name);
  againstBare(state, [&] { datasetSamples(dm, fields, state); }, [&] { bareSamples(dm.database(), state); });
}

void BM_ProcessSamples_BareSql(benchmark::State& state) {
  auto& db = plant().dm->database();
  for (auto _ : state) bareSamples(db, state);
}

BENCHMARK(BM_NewestProcesses_Grid)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NewestProcesses_GridFirstView)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NewestProcesses_GridAfterWrite)->Unit(benchmark::kMillisecond)->UseManualTime();
// 0: one product, 1: one controller, 2: one month.
BENCHMARK(BM_ProcessList_FilterNewestOldest)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);
BENCHMARK(BM_NewestProcesses_Cursor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewestProcesses_BareSql)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessSamples_Dataset)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ProcessSamples_BareSql)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ScriptedDialogs quiet;  // no message box may stop a measurement
  ScopedDialogs use(&quiet);
  benchmark::Initialize(&argc, argv);
  plant();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
