// A dump whose import did not go in (it failed, or the PC went down during
// it) stays marked pending, and the next download of that controller imports
// it before it reads anything new; while it still fails, the controller is
// not read at all.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlQuery>

#include "store/download/tableimporter.h"
#include "store/engine/sqlvalue.h"
#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"
#include "store/registration/dumpfile.h"
#include "tests/download/downloadfixture.h"

using download_testing::DownloadFixture;
using sim::Protocol;
namespace rc = kwzlink::rc;

namespace {

constexpr std::int64_t kMinute = 60'000;

// A function, not a constant: DateTime needs its own statics initialised first.
DateTime at(int day, int hour, int minute) { return DateTime::fromParts(2026, 3, day, hour, minute).value(); }

// The PC dies during the import: what is left is the disk as it was at that
// moment (copied to `afterCut`), and nothing of the import.
class PowerCutImporter final : public store::RegistrationImporter {
 public:
  PowerCutImporter(QString disk, QString afterCut) : disk_(std::move(disk)), afterCut_(std::move(afterCut)) {}
  int importDumpFile(const QString&, registration::DuplicateRule, const registration::ImportContext&) override {
    QDir().mkpath(afterCut_);
    for (const QString& name : QDir(disk_).entryList(QDir::Files))
      QFile::copy(QDir(disk_).filePath(name), QDir(afterCut_).filePath(name));
    throw std::runtime_error("power cut");
  }
  int importPage(const QByteArray&, const registration::ImportContext&) override { return 0; }

 private:
  QString disk_;
  QString afterCut_;
};

// The table sink, failing while `fail` is set: a store error at the
// `failAt`-th sample row of an import, as a full disk or a lost database
// file would give it. The import's transaction is rolled back.
class FailingSink final : public registration::ImportSink {
 public:
  FailingSink(std::unique_ptr<registration::ImportSink> inner, const bool& fail, int failAt)
      : inner_(std::move(inner)), fail_(fail), failAt_(failAt) {}
  std::optional<registration::LastProcess> lastProcess(int c) override { return inner_->lastProcess(c); }
  QList<registration::StoredProcess> storedProcesses(int c, const QString& id, int sequence) override {
    return inner_->storedProcesses(c, id, sequence);
  }
  std::optional<registration::SampleRow> newestSample(std::int64_t p) override { return inner_->newestSample(p); }
  QList<registration::SampleRow> samplesAt(std::int64_t p, DateTime t) override { return inner_->samplesAt(p, t); }
  std::optional<std::int64_t> createProcess(const registration::ProcessRow& row) override {
    return inner_->createProcess(row);
  }
  bool appendSample(const registration::SampleRow& row) override {
    if (fail_ && ++appended_ == failAt_) throw store::StoreError(QStringLiteral("disk full"));
    return inner_->appendSample(row);
  }
  bool overwriteNewestSample(const registration::SampleRow& row) override { return inner_->overwriteNewestSample(row); }
  bool setProcessEnd(std::int64_t p, DateTime end) override { return inner_->setProcessEnd(p, end); }

 private:
  std::unique_ptr<registration::ImportSink> inner_;
  const bool& fail_;
  int failAt_;
  int appended_ = 0;
};

}  // namespace

class PendingDumpTest : public DownloadFixture {
 protected:
  // A ring controller with two programs to run, products 11111111 and 22222222.
  sim::Controller& ringController(Protocol protocol) {
    sim::Controller& c =
        addRecorder(protocol == Protocol::Memory ? QStringLiteral("pvx5300") : QStringLiteral("pvx372"), protocol);
    attachRecorder(c, {QStringLiteral("1:30/60/40/50;45/80/72/30/2@11111111"),
                       QStringLiteral("2:50/55/30/60;20/85/72/20/2@22222222")});
    return c;
  }
  // One whole process of `program`, ended a minute before this returns.
  void runProcess(sim::Controller& c, int program, int minutes) {
    ASSERT_EQ(c.process(QStringLiteral("start %1").arg(program)), QString());
    clock.sleepMs(minutes * kMinute);
    ASSERT_EQ(c.process(QStringLiteral("end")), QString());
    clock.sleepMs(kMinute);
  }
  // The products of the processes stored.
  static QStringList storedProducts(const download_testing::MemoryImporter& i) {
    QStringList out;
    for (const auto& p : i.sink.processes) out.append(p.row.productId);
    return out;
  }
  static int recordedSamples(const sim::Controller& c) {
    int n = 0;
    for (const auto& p : c.recorded()) n += static_cast<int>(p.samples.size());
    return n;
  }
};

// The controller lets go of the records once they are on the PC's disk; the
// import fails after that. The dump is the only copy: kept pending, it goes
// in first at the next download, and until it does the controller is left
// alone, so newer records are never stored ahead of it.
TEST_F(PendingDumpTest, AFailedImportGoesInBeforeTheNextDownloadReads) {
  struct Case {
    Protocol protocol;
    bool throws;  // otherwise the import gives -1
    int expected;
  };
  const Case cases[] = {{Protocol::Memory, true, rc::DownloadImage},
                        {Protocol::Memory, false, -1},
                        {Protocol::Block, true, rc::DownloadImage},
                        {Protocol::Block, false, -1}};
  const QString folder = dumpDirectory;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.protocol == Protocol::Memory ? "protocol 0" : "protocol 1")
                                    << (k.throws ? ", import throws" : ", import fails"));
    dumpDirectory = dir.path(QStringLiteral("dumps %1 %2").arg(static_cast<int>(k.protocol)).arg(k.throws));
    QDir().mkpath(dumpDirectory);
    download_testing::MemoryImporter fresh;
    activeImporter = &fresh;
    sim::Controller& c = ringController(k.protocol);
    runProcess(c, 1, 40);

    fresh.throwOnImport = k.throws;
    fresh.failWith = k.throws ? 0 : -1;
    const store::DownloadOutcome first = download();
    EXPECT_EQ(first.result, k.expected);
    ASSERT_FALSE(first.dumpFile.isEmpty());
    EXPECT_EQ(pendingMarks(), QStringList{QFileInfo(first.dumpFile).fileName() + QStringLiteral(".pending")});
    EXPECT_EQ(dumpFiles(), QStringList{QFileInfo(first.dumpFile).fileName()});
    if (k.protocol == Protocol::Memory) {
      EXPECT_TRUE(c.telegrams().contains(qMakePair(111, 0)));
    }

    // Still failing: the controller is not read at all.
    c.clearRequests();
    clock.sleepMs(kMinute);
    const store::DownloadOutcome again = download();
    EXPECT_EQ(again.result, k.expected);
    EXPECT_TRUE(again.dumpFile.isEmpty());
    EXPECT_TRUE(c.requests().isEmpty());
    EXPECT_EQ(fresh.files, QStringList(2, first.dumpFile));
    EXPECT_EQ(pendingMarks().size(), 1);

    // Going in again: the pending dump first, then what is new.
    fresh.throwOnImport = false;
    fresh.failWith = 0;
    fresh.files.clear();
    runProcess(c, 2, 50);
    const store::DownloadOutcome next = download();
    EXPECT_EQ(next.result, rc::Ok);
    EXPECT_EQ(fresh.files, (QStringList{first.dumpFile, next.dumpFile}));
    EXPECT_TRUE(pendingMarks().isEmpty());
    EXPECT_EQ(storedProducts(fresh), (QStringList{QStringLiteral("11111111"), QStringLiteral("22222222")}));
    EXPECT_EQ(fresh.sink.samples.size(), recordedSamples(c));
  }
  activeImporter = &importer;
  dumpDirectory = folder;
}

TEST_F(PendingDumpTest, APowerCutDuringTheImportLeavesTheDumpToTheNextDownload) {
  sim::Controller& c = ringController(Protocol::Memory);
  runProcess(c, 1, 40);
  const QString afterCut = dir.path(QStringLiteral("after the cut"));
  PowerCutImporter dying(dumpDirectory, afterCut);
  activeImporter = &dying;
  const store::DownloadOutcome cut = download();
  ASSERT_FALSE(cut.dumpFile.isEmpty());
  EXPECT_TRUE(c.telegrams().contains(qMakePair(111, 0)));  // the controller's copy is gone

  // The PC starts again with the disk as the cut left it.
  activeImporter = &importer;
  dumpDirectory = afterCut;
  runProcess(c, 2, 50);
  const store::DownloadOutcome next = download();
  EXPECT_EQ(next.result, rc::Ok);
  const QString cutDump = QDir(afterCut).filePath(QFileInfo(cut.dumpFile).fileName());
  EXPECT_EQ(importer.files, (QStringList{cutDump, next.dumpFile}));
  EXPECT_TRUE(pendingMarks().isEmpty());
  EXPECT_EQ(storedProducts(importer), (QStringList{QStringLiteral("11111111"), QStringLiteral("22222222")}));
  EXPECT_EQ(importer.sink.samples.size(), recordedSamples(c));
}

// Several pending dumps (left by crashes) go in oldest first, each decoded as
// the download that read it was told; marks of other controllers stay, and a
// mark whose dump was removed by hand is dropped.
TEST_F(PendingDumpTest, PendingDumpsGoInOldestFirstAndOnlyTheControllersOwn) {
  const QByteArray empty(store::kImageBytes, '\0');
  auto plant = [&](const DateTime& when, int controller, const char* typeText) {
    const QString path = QDir(dumpDirectory).filePath(registration::dumpFileName(when, controller));
    testing_support::writeFile(path, empty);
    if (typeText) testing_support::writeFile(path + QStringLiteral(".pending"), typeText);
    return path;
  };
  const QString newer = plant(at(2, 9, 0), kControllerId, "TYP: pvx084r");
  const QString older = plant(at(1, 23, 59), kControllerId, "TYP: pvx5300");
  plant(at(1, 8, 0), kControllerId, nullptr);  // imported long ago
  const QString other = plant(at(1, 7, 0), 17, "TYP: pvx5300");
  const QString removed = plant(at(1, 6, 0), kControllerId, "TYP: pvx5300");
  QFile::remove(removed);

  sim::Controller& c = ringController(Protocol::Memory);
  runProcess(c, 1, 40);
  const store::DownloadOutcome out = download();
  EXPECT_EQ(out.result, rc::Ok);
  EXPECT_EQ(importer.files, (QStringList{older, newer, out.dumpFile}));
  ASSERT_EQ(importer.contexts.size(), 3);
  EXPECT_EQ(importer.contexts[0].typeText, QStringLiteral("TYP: pvx5300"));
  EXPECT_EQ(importer.contexts[1].typeText, QStringLiteral("TYP: pvx084r"));
  EXPECT_EQ(importer.contexts[2].typeText, recordType);
  EXPECT_EQ(pendingMarks(), QStringList{QFileInfo(other).fileName() + QStringLiteral(".pending")});
}

// Into the process tables, over days of recording with the buffer cleared at
// every download: two imports fail part way (rolled back), and the download
// between them finds the first still pending and leaves the controller
// alone. What is stored in the end is what the controller recorded, each
// process once with each sample once.
TEST_F(PendingDumpTest, FailedImportsIntoTheTablesEndUpStoredAsRecorded) {
  store::DataModuleOptions o;
  o.directory = dir.path(QStringLiteral("DANE"));
  o.workingDirectory = dir.path();
  o.askAdministratorPassword = false;
  store::TDataModule1 module(std::move(o));
  bool failing = false;
  store::TableImporter tables(module, [&](std::unique_ptr<registration::ImportSink> inner) {
    return std::make_unique<FailingSink>(std::move(inner), failing, 30);
  });
  activeImporter = &tables;
  auto& logger = *module.Tab_logger;
  logger.append();
  logger.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: pvx5300"));
  logger.post();
  link.Current.id = logger.asInt(QStringLiteral("Id_numer"));

  sim::Controller& c = addRecorder(QStringLiteral("pvx5300"), Protocol::Memory);
  sim::RecorderSettings settings;
  settings.programs = {*sim::parseProgram(QStringLiteral("1:120/60/40/50;180/80/72/30/2@12345678"), nullptr),
                       *sim::parseProgram(QStringLiteral("2:90/55/30/60;95/85/72/20/2@87654321"), nullptr)};
  settings.repeat = true;
  settings.gapMinutes = 7;
  attachRecorder(c, {});
  c.setRecorder(settings);
  ASSERT_EQ(c.process(QStringLiteral("start 1")), QString());
  QList<int> results;
  for (int download = 1; download <= 8; ++download) {
    clock.sleepMs(5 * 60 * kMinute);
    failing = download == 2 || download == 3;
    results.append(this->download().result);
  }
  c.process(QStringLiteral("end"));
  clock.sleepMs(kMinute);
  failing = false;
  results.append(download().result);
  activeImporter = &importer;
  EXPECT_EQ(results, (QList<int>{0, rc::DownloadImage, rc::DownloadImage, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(pendingMarks().isEmpty());

  // One line a process: product, start, its samples' first and last time
  // and their number (a gap or a sample twice shows in the number).
  auto line = [](const QString& product, DateTime start, const QList<DateTime>& times) {
    return QStringLiteral("%1 %2: %3 .. %4, %5 samples")
        .arg(product, start.dateTimeText(), times.isEmpty() ? QString() : times.first().dateTimeText(),
             times.isEmpty() ? QString() : times.last().dateTimeText())
        .arg(times.size());
  };
  QStringList recorded, stored;
  for (const auto& p : c.recorded()) {
    QList<DateTime> times;
    for (const auto& sample : p.samples) times.append(sample.time);
    recorded.append(line(p.productId, p.start, times));
  }
  QSqlQuery q = module.database().exec(
      QStringLiteral("SELECT Lp, Id_procesu, DataGodzina FROM pro_main WHERE Id_sterownika = ? ORDER BY DataGodzina"),
      {link.Current.id});
  while (q.next()) {
    QSqlQuery samples = module.database().exec(
        QStringLiteral("SELECT DataGodz FROM pro_data WHERE Lp_main = ? ORDER BY DataGodz, Lp"), {q.value(0)});
    QList<DateTime> times;
    while (samples.next()) times.append(store::sqlvalue::timestamp(samples.value(0)).value_or(DateTime{}));
    stored.append(line(q.value(1).toString(), store::sqlvalue::timestamp(q.value(2)).value_or(DateTime{}), times));
  }
  ASSERT_GE(recorded.size(), 8);
  EXPECT_EQ(stored.join('\n').toStdString(), recorded.join('\n').toStdString());
}
