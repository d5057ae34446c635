// The registration download and import, measured.
//
// BM_ImportFullRing: one dump file holding a full, wrapped ring (about 6000
// samples) imported into a database that already holds 100 000 processes,
// next to a bare bulk insert of exactly the rows the import stored, in the
// same run (prepared statements, one transaction). The ratio shows what the
// decoding, the duplicate checks and the table events cost.
//
// BM_DownloadProtocol0/1: the wall time of a whole download over a
// simulated line at 9600 bit/s (11 bit times per byte), next to the bare
// line time of the bytes that crossed the line plus the waits the download
// prescribes. The import is left out here (an importer that stores
// nothing); its cost is the first benchmark's.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "bench/linemeasure.h"
#include "common/clock.h"
#include "common/filewrite.h"
#include "link/controllerlink.h"
#include "sim/controller.h"
#include "sim/line.h"
#include "sim/program.h"
#include "store/download/downloadregistrations.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"
#include "store/import/registrationimport.h"
#include "store/module/datamodule1.h"
#include "tests/download/simulatedring.h"

namespace {

constexpr int kStoredProcesses = 100'000;
constexpr int kSamplesPerStoredProcess = 5;

DateTime startTime() { return DateTime::fromParts(2026, 6, 1, 6, 0).value(); }

struct Rows {
  QList<QVariantList> processes;  // Lp and the columns below
  QList<QVariantList> samples;
};

const QString kProcessColumns = QStringLiteral(
    "\"Lp\", \"Id_sterownika\", \"DataGodzina\", \"NrProgramu\", \"Id_procesu\", \"NumerKolejny\", \"AlarmStatus\", "
    "\"AlarmNumer\", \"Bits\", \"ID_Mask\", \"KoniecDT\"");
const QString kSampleColumns = QStringLiteral(
    "\"Lp_main\", \"DataGodz\", \"NrCyklu\", \"NrFazy\", \"CzasCyklu\", \"TempKomory\", \"TempBatonu\", \"Wilgotn\", "
    "\"ZadTempKomory\", \"ZadTempBatonu\", \"ZadWilgotn\", \"ZadCzasCyklu\", \"AlarmStatus\", \"Temp_Smoke\"");

Rows rowsAfter(store::Database& db, qint64 lastLp) {
  Rows r;
  QSqlQuery p = db.exec(
      QStringLiteral("SELECT ") + kProcessColumns + QStringLiteral(" FROM \"pro_main\" WHERE \"Lp\" > ?"), {lastLp});
  while (p.next()) {
    QVariantList v;
    for (int i = 0; i < 11; ++i) v.append(p.value(i));
    r.processes.append(v);
  }
  QSqlQuery s =
      db.exec(QStringLiteral("SELECT ") + kSampleColumns + QStringLiteral(" FROM \"pro_data\" WHERE \"Lp_main\" > ?"),
              {lastLp});
  while (s.next()) {
    QVariantList v;
    for (int i = 0; i < 14; ++i) v.append(s.value(i));
    r.samples.append(v);
  }
  return r;
}

void removeAfter(store::TDataModule1& dm, qint64 lastLp) {
  store::Database& db = dm.database();
  store::Transaction tx(db);
  db.exec(QStringLiteral("DELETE FROM \"pro_data\" WHERE \"Lp_main\" > ?"), {lastLp});
  db.exec(QStringLiteral("DELETE FROM \"pro_main\" WHERE \"Lp\" > ?"), {lastLp});
  tx.commit();
  dm.RebuildLastProcesses();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString placeholders(int n) {
  QStringList q;
  for (int i = 0; i < n; ++i) q.append(QStringLiteral("?"));
  return q.join(QLatin1Char(','));
}

// Plain prepared inserts in one transaction: the floor any import sits on.
void bareInsert(store::Database& db, const Rows& rows) {
  QSqlDatabase c = db.connection();
  c.transaction();
  QSqlQuery p(c);
  p.prepare(QStringLiteral("INSERT INTO \"pro_main\" (") + kProcessColumns + QStringLiteral(") VALUES (") +
            placeholders(11) + QStringLiteral(")"));
  for (const auto& v : rows.processes) {
    for (int i = 0; i < v.size(); ++i) p.bindValue(i, v[i]);
    p.exec();
  }
  QSqlQuery s(c);
  s.prepare(QStringLiteral("INSERT INTO \"pro_data\" (") + kSampleColumns + QStringLiteral(") VALUES (") +
            placeholders(14) + QStringLiteral(")"));
  for (const auto& v : rows.samples) {
    for (int i = 0; i < v.size(); ++i) s.bindValue(i, v[i]);
    s.exec();
  }
  c.commit();
}

// 100 000 processes (half of them the importing controller's) with a few
// samples each, written straight into the tables.
void fillStore(store::TDataModule1& dm, int controller) {
  store::Database& db = dm.database();
  QSqlDatabase c = db.connection();
  c.transaction();
  QSqlQuery p(c);
  p.prepare(
      QStringLiteral("INSERT INTO \"pro_main\" (\"Id_sterownika\", \"DataGodzina\", \"NrProgramu\", "
                     "\"Id_procesu\", \"NumerKolejny\", \"AlarmStatus\", \"AlarmNumer\", \"Bits\") "
                     "VALUES (?, ?, 1, ?, ?, 1, 0, 0)"));
  QSqlQuery s(c);
  s.prepare(
      QStringLiteral("INSERT INTO \"pro_data\" (\"Lp_main\", \"DataGodz\", \"NrCyklu\", \"NrFazy\", "
                     "\"TempKomory\", \"TempBatonu\", \"Wilgotn\", \"AlarmStatus\") VALUES (?, ?, 1, 1, 70.0, "
                     "50.0, 40, 0)"));
  const DateTime first = startTime().addDays(-3000);
  for (int i = 0; i < kStoredProcesses; ++i) {
    const DateTime at = first.addMs(std::int64_t{i} * 40 * 60'000);
    p.bindValue(0, i % 2 == 0 ? controller : controller + 1);
    p.bindValue(1, store::sqlvalue::timestampText(at));
    p.bindValue(2, QStringLiteral("%1").arg(10'000'000 + i % 5000, 8, 10, QLatin1Char('0')));
    p.bindValue(3, i % 0xFFFF + 1);
    p.exec();
    const qint64 lp = p.lastInsertId().toLongLong();
    for (int k = 0; k < kSamplesPerStoredProcess; ++k) {
      s.bindValue(0, lp);
      s.bindValue(1, store::sqlvalue::timestampText(at.addMs(std::int64_t{k} * 60'000)));
      s.exec();
    }
  }
  c.commit();
  dm.RebuildLastProcesses();
}

void BM_ImportFullRing(benchmark::State& state) {
  QTemporaryDir dir;
  store::DataModuleOptions o;
  o.directory = dir.filePath(QStringLiteral("DANE"));
  o.workingDirectory = dir.path();
  o.askAdministratorPassword = false;
  store::TDataModule1 dm(std::move(o));
  auto& logger = *dm.Tab_logger;
  logger.append();
  logger.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Wędzarnia 1"));
  logger.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: pvx372"));
  logger.post();
  const int controller = logger.asInt(QStringLiteral("Id_numer"));
  fillStore(dm, controller);
  const qint64 lastLp = dm.database().scalar(QStringLiteral("SELECT MAX(\"Lp\") FROM \"pro_main\"")).toLongLong();

  const QString dump = dir.filePath(QStringLiteral("2026-06-06 120000_1_.log"));
  // A ring the simulator filled and wrapped: about 110 hours of one-minute
  // samples from a line of processes.
  files::writeWhole(dump, download_testing::simulatedRingImages({110}).first());
  registration::ImportContext ctx;
  ctx.controller = controller;
  ctx.typeText = QStringLiteral("TYP: pvx372");

  // Medians: a commit waits for the disk, and one slow flush in a few runs
  // would otherwise decide the ratio.
  std::vector<double> importMs, bareMs;
  qint64 samples = 0;
  // Each measured run starts from an empty write-ahead log, so neither pays
  // for a checkpoint the other's pages caused.
  const auto checkpoint = [&dm] { dm.database().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); };
  for (auto _ : state) {
    checkpoint();
    QElapsedTimer timer;
    timer.start();
    const int result = store::ImportDumpFile(dm, nullptr, dump, registration::DuplicateRule::MatchByLastProcess, ctx);
    const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (result != 0) {
      state.SkipWithError("the import failed");
      break;
    }
    const Rows rows = rowsAfter(dm.database(), lastLp);
    samples = rows.samples.size();
    removeAfter(dm, lastLp);

    checkpoint();
    timer.restart();
    bareInsert(dm.database(), rows);
    const double bare = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    removeAfter(dm, lastLp);

    importMs.push_back(wall);
    bareMs.push_back(bare);
    state.SetIterationTime(wall / 1000.0);
  }
  state.counters["samples"] = static_cast<double>(samples);
  const double importMedian = median(importMs), bareMedian = median(bareMs);
  state.counters["import_ms"] = importMedian;
  state.counters["bare_insert_ms"] = bareMedian;
  state.counters["ratio"] = bareMedian > 0 ? importMedian / bareMedian : 0;
}

// Stores nothing: the download benchmark measures the line.
class NoImport final : public store::RegistrationImporter {
 public:
  int importDumpFile(const QString&, registration::DuplicateRule, const registration::ImportContext&) override {
    return 0;
  }
  int importPage(const QByteArray&, const registration::ImportContext&) override { return 0; }
};

void download(benchmark::State& state, sim::Protocol protocol) {
  using namespace kwzlink;
  sim::Line line;
  sim::Controller& c = line.add(sim::controllerConfig(1, QStringLiteral("pvx372"), protocol));
  QByteArray image(store::kImageBytes, '\0');
  for (int i = store::kImageRingOffset; i < store::kImageBytes; ++i) image[i] = static_cast<char>((i * 7) & 0x3F);
  c.setRegistrationImage(image);
  const int p = protocol == sim::Protocol::Memory ? 0 : 1;
  QTemporaryDir dir;
  NoImport importer;

  // Prescribed waits: after the import 1500 ms; protocol 0 also 100 ms
  // before the data of each of its three writes (lock, clear telegram,
  // unlock) and 100 ms after the clear.
  const double waitsMs = 1500.0 + (p == 0 ? 4 * 100.0 : 0.0);
  bench::measureOverLine(state, line, p, waitsMs, [&](platform::SerialPort& port) {
    const store::DownloadJob job{port, 1,       9600, p,    QStringLiteral("TYP: pvx372"), 0,
                                 0,    nullptr, 1,    true, QStringLiteral("TYP: pvx372"), dir.path()};
    return store::DownloadRegistrations(job, importer).result;
  });
}

void BM_DownloadProtocol0(benchmark::State& s) { download(s, sim::Protocol::Memory); }
void BM_DownloadProtocol1(benchmark::State& s) { download(s, sim::Protocol::Block); }

BENCHMARK(BM_ImportFullRing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
BENCHMARK(BM_DownloadProtocol0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DownloadProtocol1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
