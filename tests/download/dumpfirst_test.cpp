// A ring controller lets go of its records (protocol 0: the clear telegram
// before the unlock; protocol 1: the closing requests) only once the dump
// file and its pending mark are synced to the disk, each file and then its
// folder. Without them it keeps its records and is only unlocked.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "common/filewrite.h"
#include "link/registrationbuffer.h"
#include "tests/download/downloadfixture.h"

using download_testing::DownloadFixture;
using sim::Protocol;
namespace rc = kwzlink::rc;

namespace {

// A function, not a constant: DateTime needs its own statics initialised first.
DateTime stillTime() { return DateTime::fromParts(2026, 3, 2, 6, 0).value(); }

const char* protocolName(Protocol p) { return p == Protocol::Memory ? "protocol 0" : "protocol 1"; }

// A sync as the download made it: the path (relative to the dump folder,
// "." for the folder itself) and whether the controller had been told to
// let go of its records by then.
struct Sync {
  QString path;
  bool controllerLetGo = false;
  bool operator==(const Sync&) const = default;
};

void PrintTo(const Sync& s, std::ostream* os) {
  *os << s.path.toStdString() << (s.controllerLetGo ? " (after the controller let go)" : "");
}

// Installs a sync observer for the life of the object.
class SyncWatch {
 public:
  explicit SyncWatch(std::function<void(const QString&)> observer) { files::setSyncObserver(std::move(observer)); }
  ~SyncWatch() { files::setSyncObserver({}); }
};

}  // namespace

class DumpFirstTest : public DownloadFixture {
 protected:
  sim::Controller& ringController(Protocol protocol) {
    sim::Controller& c =
        addRecorder(protocol == Protocol::Memory ? QStringLiteral("pvx5300") : QStringLiteral("pvx372"), protocol);
    attachRecorder(c, {QStringLiteral("4:30/60/40/50;45/80/72/30/2@12345678")});
    EXPECT_EQ(c.process(QStringLiteral("start 4")), QString());
    clock.sleepMs(40 * 60'000);
    EXPECT_EQ(c.process(QStringLiteral("end")), QString());
    return c;
  }

  // Protocol 0: the clear telegram; protocol 1: the first closing request.
  static bool letGo(const sim::Controller& c) {
    if (c.config().protocol == Protocol::Memory) return c.telegrams().contains(qMakePair(111, 0));
    return registrationRequests(c).contains(qMakePair(0x0200, 0));
  }
};

TEST_F(DumpFirstTest, TheDumpAndItsMarkAreSyncedBeforeTheControllerLetsGo) {
  for (const Protocol protocol : {Protocol::Memory, Protocol::Block}) {
    SCOPED_TRACE(protocolName(protocol));
    sim::Controller& c = ringController(protocol);
    QList<Sync> syncs;
    store::DownloadOutcome out;
    {
      SyncWatch watch([&](const QString& path) {
        syncs.append({QDir(dumpDirectory).relativeFilePath(path), letGo(c)});
      });
      out = download();
    }
    EXPECT_EQ(out.result, rc::Ok);
    ASSERT_FALSE(out.dumpFile.isEmpty());
    const QString name = QFileInfo(out.dumpFile).fileName();
    // Each file under its final name, then the folder that holds the name;
    // all of it before the controller heard it may let go.
    const QList<Sync> expected{{name, false},
                               {QStringLiteral("."), false},
                               {name + QStringLiteral(".pending"), false},
                               {QStringLiteral("."), false}};
    EXPECT_EQ(syncs, expected);
    EXPECT_TRUE(letGo(c));
    EXPECT_EQ(importer.files, QStringList{out.dumpFile});
    importer.files.clear();
  }
}

// The dump cannot be written (no folder), or it can but its pending mark
// cannot (a folder stands where the mark goes): 301, nothing imported, and
// the controller keeps its records; protocol 0 is still unlocked.
TEST_F(DumpFirstTest, WithoutADumpOnTheDiskTheControllerKeepsItsRecords) {
  struct StillClock final : Clock {
    explicit StillClock(Clock& inner) : inner(inner) {}
    DateTime now() override { return stillTime(); }
    std::int64_t tickMs() override { return inner.tickMs(); }
    void sleepMs(std::int64_t ms) override { inner.sleepMs(ms); }
    Clock& inner;
  } still(clock);
  struct Case {
    Protocol protocol;
    bool markBlocked;  // false: the dump folder is missing
    int valueAfterFile;
  };
  const Case cases[] = {{Protocol::Memory, false, 70},
                        {Protocol::Memory, true, 70},
                        {Protocol::Block, false, 72},
                        {Protocol::Block, true, 72}};
  const QString folder = dumpDirectory;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << protocolName(k.protocol) << (k.markBlocked ? ", mark blocked" : ", no folder"));
    sim::Controller& c = ringController(k.protocol);
    const QByteArray before = c.registrationImage();
    c.clearRequests();
    progress_.clear();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    dumpDirectory = k.markBlocked ? folder : dir.path(QStringLiteral("no/such/directory"));
    if (k.markBlocked) QDir(folder).mkpath(QStringLiteral("2026-03-02 060000_%1_.log.pending").arg(kControllerId));
    Clock::install(&still);
    const store::DownloadOutcome out = download();
    Clock::install(&clock);

    EXPECT_EQ(out.result, rc::DownloadImage);
    EXPECT_TRUE(out.dumpFile.isEmpty());
    EXPECT_TRUE(importer.files.isEmpty());
    EXPECT_FALSE(letGo(c));
    EXPECT_EQ(c.registrationImage(), before);
    if (k.protocol == Protocol::Memory) {
      EXPECT_EQ(lockWrites(c), (QList<int>{1, 0}));
      EXPECT_FALSE(c.registrationHeld());
    } else {
      QList<QPair<int, int>> blocksOnly;
      for (int b = 0; b < 6; ++b) blocksOnly.append({0x0101, b << 8});
      EXPECT_EQ(registrationRequests(c), blocksOnly);
    }
    const auto p = progress();
    ASSERT_GE(p.size(), 2);
    EXPECT_EQ(p[p.size() - 2], qMakePair(k.valueAfterFile, 0));
    EXPECT_EQ(p.last(), qMakePair(0, 1));
  }
}
