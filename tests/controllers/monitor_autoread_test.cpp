// When the monitor downloads a controller's registrations by itself: the
// rule for each type, and a pvx084r whose buffer fills twice against the
// simulator.
#include <gtest/gtest.h>

#include <QLabel>

#include "controllers/autoreaddecision.h"
#include "tests/controllers/monitor_fixture.h"

using controllers::AutoReadDecision;
using kwzlink::CurrentStateRecord;

namespace {

constexpr std::int64_t kSecond = 1000;

const QString kTdz = QStringLiteral("tdz6000");
const QString kPvx084r = QStringLiteral("TYP: pvx084r");
const QString kPvx372 = QStringLiteral("TYP: pvx372");

TEST(AutoReadDecisionTest, EveryTypeAndItsMemory) {
  const DateTime now = DateTime::fromParts(2024, 3, 1, 12, 0).value();
  const auto before = [&](std::int64_t ms) { return now.addMs(-ms).days(); };
  const struct Case {
    const char* what;
    QString type;
    int result;
    bool running;
    int w, r, c;
    int savedIn;    // the remembered count S
    double seenIn;  // the remembered time T, days
    bool download;
    int savedOut;
    double seenOut;
  } cases[] = {
      {"a failed read downloads nothing", kPvx372, 1, false, 900, 100, 0, 0, 0, false, 0, 0},
      {"tdz6000 behind by a page", kTdz, 0, false, 11, 10, 0, 0, 0, true, 0, 0},
      {"tdz6000 behind by 299 pages", kTdz, 0, false, 309, 10, 0, 0, 0, true, 0, 0},
      {"tdz6000 behind by 300 pages", kTdz, 0, false, 310, 10, 0, 0, 0, false, 0, 0},
      {"tdz6000 read up to its write page", kTdz, 0, false, 10, 10, 0, 0, 0, false, 0, 0},
      {"tdz6000 write page wrapped, 101 pages behind", kTdz, 0, false, 5, 4000, 0, 0, 0, true, 0, 0},
      {"tdz6000 write page wrapped, 300 pages behind", kTdz, 0, false, 204, 4000, 0, 0, 0, false, 0, 0},
      {"tdz6000 ignores the idle rule of the others", kTdz, 0, true, 11, 10, 0, 0, 0, true, 0, 0},
      {"pvx084r: a count first seen is remembered", kPvx084r, 0, false, 0, 0, 5, 0, 0, false, 5, now.days()},
      {"pvx084r: the same count within the minute", kPvx084r, 0, false, 0, 0, 5, 5, before(59 * kSecond), false, 5,
       before(59 * kSecond)},
      {"pvx084r: the same count after exactly a minute", kPvx084r, 0, false, 0, 0, 5, 5, before(60 * kSecond), false, 5,
       before(60 * kSecond)},
      {"pvx084r: the same count past the minute", kPvx084r, 0, false, 0, 0, 5, 5, before(61 * kSecond), true, 5,
       before(61 * kSecond)},
      {"pvx084r: a count that changed starts the minute again", kPvx084r, 0, false, 0, 0, 7, 5,
       before(10 * 60 * kSecond), false, 7, now.days()},
      {"pvx084r: an empty buffer forgets the count", kPvx084r, 0, false, 0, 0, 0, 5, before(61 * kSecond), false, 0, 0},
      {"pvx084r: positions do not matter while idle", kPvx084r, 0, false, 900, 100, 0, 0, 0, false, 0, 0},
      {"pvx084r running: a small backlog waits", kPvx084r, 0, true, 5100, 100, 5, 5, before(61 * kSecond), false, 5,
       before(61 * kSecond)},
      {"pvx084r running: a backlog past 5000", kPvx084r, 0, true, 5101, 100, 0, 0, 0, true, 0, 0},
      {"idle with anything unread", kPvx372, 0, false, 101, 100, 0, 0, 0, true, 0, 0},
      {"idle with the write position wrapped", kPvx372, 0, false, 100, 9000, 0, 0, 0, true, 0, 0},
      {"idle and read up", kPvx372, 0, false, 100, 100, 0, 0, 0, false, 0, 0},
      {"running with a backlog of 5000", kPvx372, 0, true, 5100, 100, 0, 0, 0, false, 0, 0},
      {"running with a backlog past 5000", kPvx372, 0, true, 100, 5101, 0, 0, 0, true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CurrentStateRecord fresh;
    fresh.typeText = k.type;
    fresh.result = k.result;
    fresh.running = k.running;
    fresh.writePos = k.w;
    fresh.readPos = k.r;
    fresh.blockCount = k.c;
    CurrentStateRecord stored;
    stored.savedBlockCount = k.savedIn;
    stored.firstSeen = k.seenIn;
    controllers::TdzDownloadMemory tdz;
    EXPECT_EQ(AutoReadDecision(fresh, stored, now, tdz), k.download);
    EXPECT_EQ(stored.savedBlockCount, k.savedOut);
    EXPECT_DOUBLE_EQ(stored.firstSeen, k.seenOut);
  }
}

// After a download the read page stays one behind the write page (that page
// is read again next time): one page behind is fetched again only when there
// is something new on it, so the chamber is not downloaded at every poll.
TEST(AutoReadDecisionTest, ATdz6000OnePageBehindIsFetchedOnlyForSomethingNew) {
  const DateTime now = DateTime::fromParts(2024, 3, 1, 12, 0).value();
  const struct Case {
    const char* what;
    bool running;
    int w, r;
    int memoryPage;  // -1: no download remembered
    bool ranSince;
    bool download;
    bool ranSinceOut;
  } cases[] = {
      {"no download remembered", false, 11, 10, -1, false, true, false},
      {"the write page taken, nothing ran since", false, 11, 10, 11, false, false, false},
      {"the write page taken, a process writes on it", true, 11, 10, 11, false, false, true},
      {"the write page taken, a process ran and ended", false, 11, 10, 11, true, true, true},
      {"a new write page since", false, 12, 11, 11, false, true, false},
      {"two pages behind", false, 12, 10, 12, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CurrentStateRecord fresh;
    fresh.typeText = kTdz;
    fresh.running = k.running;
    fresh.writePos = k.w;
    fresh.readPos = k.r;
    CurrentStateRecord stored;
    controllers::TdzDownloadMemory tdz;
    tdz.writePage = k.memoryPage;
    tdz.ranSince = k.ranSince;
    EXPECT_EQ(AutoReadDecision(fresh, stored, now, tdz), k.download);
    EXPECT_EQ(tdz.ranSince, k.ranSinceOut);
    controllers::RememberTdzDownload(tdz, fresh);
    fresh.readPos = k.w - 1;  // where the download leaves it
    EXPECT_FALSE(AutoReadDecision(fresh, stored, now, tdz)) << "polled again right after its download";
  }
}

// A download started while the process runs reads the write page half
// full; the process ends before the monitor reads the chamber again. Its
// last samples and its end are fetched by one more download, and then no
// more.
TEST(AutoReadDecisionTest, ATdz6000ProcessThatEndsDuringItsDownloadIsFetchedOnceMore) {
  const DateTime now = DateTime::fromParts(2024, 3, 1, 12, 0).value();
  CurrentStateRecord fresh;
  fresh.typeText = kTdz;
  fresh.running = true;
  fresh.writePos = 12;
  fresh.readPos = 10;
  CurrentStateRecord stored;
  controllers::TdzDownloadMemory tdz;
  ASSERT_TRUE(AutoReadDecision(fresh, stored, now, tdz));
  controllers::RememberTdzDownload(tdz, fresh);
  fresh.readPos = 11;  // where the download leaves it
  fresh.running = false;
  EXPECT_TRUE(AutoReadDecision(fresh, stored, now, tdz)) << "the end of the process is left in the controller";
  controllers::RememberTdzDownload(tdz, fresh);
  EXPECT_FALSE(AutoReadDecision(fresh, stored, now, tdz));
}

// The chamber stands idle one page behind, its write page taken by the last
// download. The controller does not say where on that page it writes, so a
// process that started and ended there unseen is fetched only because the
// monitor knows it lost sight of the chamber: a gap in the reads well beyond
// a round, or a closed monitor. Each such loss fetches the page once.
TEST(AutoReadDecisionTest, ATdz6000OutOfSightHasItsWritePageFetchedOnceMore) {
  DateTime now = DateTime::fromParts(2024, 3, 1, 12, 0).value();
  CurrentStateRecord fresh;
  fresh.typeText = kTdz;
  fresh.writePos = 11;
  fresh.readPos = 10;
  CurrentStateRecord stored;
  controllers::TdzDownloadMemory tdz;
  tdz.writePage = 11;
  // A read `afterMs` after the one before; true when it starts a download.
  const auto readAfter = [&](std::int64_t afterMs) {
    now = now.addMs(afterMs);
    controllers::NoteTdzRead(tdz, fresh, now);
    const bool download = AutoReadDecision(fresh, stored, now, tdz);
    if (download) controllers::RememberTdzDownload(tdz, fresh);
    return download;
  };
  const struct Step {
    const char* what;
    std::int64_t afterMs;
    bool download;
  } steps[] = {
      {"first read", 0, false},
      {"a round of 7 s", 7 * kSecond, false},
      {"a slow round of 25 s, under the floor", 25 * kSecond, false},
      {"reads stood for 55 s, over twice the round", 55 * kSecond, true},
      {"the next round", 7 * kSecond, false},
      {"rounds grow to 30 s (many controllers)", 30 * kSecond, false},
      {"45 s: under twice the round", 45 * kSecond, false},
      {"91 s: over twice the round of 45 s", 91 * kSecond, true},
      {"and then not again", 30 * kSecond, false},
  };
  for (const Step& k : steps) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(readAfter(k.afterMs), k.download);
  }
  controllers::TdzOutOfSight(tdz);
  EXPECT_TRUE(readAfter(2 * kSecond)) << "the monitor was closed";
  EXPECT_FALSE(readAfter(2 * kSecond));

  controllers::TdzDownloadMemory never;
  controllers::TdzOutOfSight(never);
  EXPECT_FALSE(never.ranSince) << "nothing downloaded yet: the first download reads it all anyway";

  fresh.result = 1;  // a failed read is no look at the controller
  controllers::NoteTdzRead(tdz, fresh, now.addMs(3'600'000));
  EXPECT_EQ(tdz.lastRead, now);
}

class MonitorAutoReadTest : public controllers_testing::MonitorTest {
 protected:
  // Ticks (one a poll) in which the controller was asked for its buffer.
  int pollCountingDownloads(sim::Controller& c) {
    c.clearRequests();
    EXPECT_TRUE(poll());
    int blockReads = 0;
    for (const sim::Request& r : c.requests())
      if (r.framing == sim::Request::Framing::Block && r.code == 0x44) ++blockReads;
    return blockReads > 0 ? 1 : 0;
  }
};

// The count must stand still for more than a minute; after the download the
// buffer fills again and is fetched again once its new count has stood for
// a minute (the memory of the first count is gone with the download).
TEST_F(MonitorAutoReadTest, AnIdlePvx084rIsFetchedEachTimeItsCountHasStoodAMinute) {
  Chamber chamber = addChamber(QStringLiteral("Wędzarnia"), 1, 4, QStringLiteral("pvx084r"));
  sim::Controller& c = *chamber.sim;
  c.updateState([](sim::ControllerState& s) {
    s.status = 1;
    s.blockCount = 5;
  });
  openMonitor();
  const int slot = slotOf(chamber.id);

  const std::int64_t pauses[] = {0, 30 * kSecond, 29 * kSecond};
  for (std::int64_t pause : pauses) {
    clock_.advance(pause);
    EXPECT_EQ(pollCountingDownloads(c), 0);
  }
  EXPECT_EQ(monitor->monitorSlots().at(slot).stored.savedBlockCount, 5);
  clock_.advance(2 * kSecond);
  EXPECT_EQ(pollCountingDownloads(c), 1);
  EXPECT_EQ(c.state().blockCount, 0) << "the download took the buffer";
  EXPECT_EQ(monitor->monitorSlots().at(slot).stored.result, 0);
  EXPECT_EQ(pollCountingDownloads(c), 0);

  c.updateState([](sim::ControllerState& s) { s.blockCount = 3; });
  for (std::int64_t pause : pauses) {
    clock_.advance(pause);
    EXPECT_EQ(pollCountingDownloads(c), 0);
  }
  clock_.advance(2 * kSecond);
  EXPECT_EQ(pollCountingDownloads(c), 1);
}

// No download is started while a backup copy runs; a read then leaves the
// box showing the controller as read.
TEST_F(MonitorAutoReadTest, NothingIsFetchedWhileABackupRuns) {
  Chamber chamber = addChamber(QStringLiteral("Komora 1"), 1, 3, QStringLiteral("pvx372"));
  chamber.sim->updateState([](sim::ControllerState& s) {
    s.status = 1;
    s.writePos = 9000;
    s.readPos = 8192;
  });
  openMonitor();
  session.backupRunning = true;
  EXPECT_EQ(pollCountingDownloads(*chamber.sim), 0);
  session.backupRunning = false;
  EXPECT_EQ(pollCountingDownloads(*chamber.sim), 1);
}

// A tdz6000 one page behind after its download: a process seen running
// only by reads while a backup held the downloads back, or one that ran
// while the monitor was closed, has its write page fetched once more.
TEST_F(MonitorAutoReadTest, ATdz6000ProcessSeenOnlyDuringABackupOrNotSeenAtAllIsFetched) {
  Chamber chamber = addChamber(QStringLiteral("Rozmrażalnia"), 1, 5, QStringLiteral("tdz6000"));
  sim::Controller& c = *chamber.sim;
  const auto idleOnePageBehind = [&c] {
    c.updateState([](sim::ControllerState& s) {
      s.statusBits1 = 0;
      s.writePos = 11;
      s.readPos = 10;
    });
  };
  const auto downloads = [&] {
    c.clearRequests();
    clock_.advance(2 * kSecond);
    EXPECT_TRUE(poll());
    // A state read is one request; a download asks for its pages besides.
    return c.requests().size() > 1 ? 1 : 0;
  };
  idleOnePageBehind();
  openMonitor();
  ASSERT_EQ(downloads(), 1) << "nothing downloaded before: the write page is taken";
  idleOnePageBehind();
  ASSERT_EQ(downloads(), 0);

  session.backupRunning = true;
  c.updateState([](sim::ControllerState& s) { s.statusBits1 = 0x04; });  // a process runs
  EXPECT_EQ(downloads(), 0);
  idleOnePageBehind();
  EXPECT_EQ(downloads(), 0);
  session.backupRunning = false;
  EXPECT_EQ(downloads(), 1) << "the process the backup's reads saw is left in the controller";
  idleOnePageBehind();
  EXPECT_EQ(downloads(), 0);

  closeMonitor();
  openMonitor();
  EXPECT_EQ(downloads(), 1) << "what ran while the monitor was closed is left in the controller";
  idleOnePageBehind();
  EXPECT_EQ(downloads(), 0);
}

}  // namespace
