// A dump whose import did not go in (it failed, or the PC went down during
// it) stays marked pending, and the next download of that controller imports
// it before it reads anything new; while it still fails, the controller is
// not read at all.
#include <gtest/gtest.h>

#include <QFileInfo>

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
