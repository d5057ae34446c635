// The registration download against simulated controllers: which blocks
// and pages are read, the dump file, the lock word, the closing requests,
// progress, interruption and failures.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "link/registrationbuffer.h"
#include "link/twatekrs.h"
#include "sim/pageformat.h"
#include "sim/program.h"
#include "store/download/blockrange.h"
#include "store/download/progress.h"
#include "store/registration/dumpfile.h"
#include "tests/download/downloadfixture.h"

using download_testing::DownloadFixture;
using kwzlink::ResultCode;
using sim::FaultKind;
using sim::Protocol;
namespace rc = kwzlink::rc;
namespace command = kwzlink::command;

namespace {

// A function, not a constant: DateTime needs its own statics initialised first.
DateTime startTime() { return DateTime::fromParts(2026, 3, 2, 6, 0).value(); }

// A ring image whose every word is empty (first byte below 0x40) but whose
// bytes tell which 4096-byte block of the ring they came from.
QByteArray blockPattern() {
  QByteArray image(store::kImageBytes, '\0');
  for (int block = 0; block < store::kRingBlocks; ++block)
    for (int i = 0; i < store::kImageBlockBytes; ++i)
      image[store::kImageRingOffset + block * store::kImageBlockBytes + i] = static_cast<char>(0x10 + block);
  return image;
}

// The blocks of a dump that hold the pattern (-1 for a zero block).
QList<int> blocksIn(const QByteArray& dump) {
  QList<int> out;
  for (int at = 0; at < store::kImageBytes; at += store::kImageBlockBytes) {
    const QByteArray part = dump.mid(at, store::kImageBlockBytes);
    out.append(part == QByteArray(store::kImageBlockBytes, '\0') ? -1 : static_cast<std::uint8_t>(part[0]) - 0x10);
  }
  return out;
}

// Block reads as (A, N) requests for the given blocks, then the closing pair.
QList<QPair<int, int>> blockReads(std::initializer_list<int> blocks, bool closing = true) {
  QList<QPair<int, int>> out;
  for (int b : blocks) out.append({0x0101, b << 8});
  if (closing) out += QList<QPair<int, int>>{{0x0200, 0}, {0, 0}};
  return out;
}

}  // namespace

TEST(BlockRange, FromTheReadAndWritePositions) {
  struct Case {
    int read, write;
    store::BlockRange expected;
  };
  const Case cases[] = {
      {0x3000, 0x5800, {1, 4}},                            // the blocks from the read position on
      {0x6000, 0x3000, {0, 6}},                            // the ring wrapped: all of it
      {0x4000, 0x4000, {0, 0}},                            // nothing new
      {0x2000, 0x3000, {0, 2}}, {0x1000, 0x5000, {0, 6}},  // a read position before the ring
      {0x2000, 0x2001, {0, 1}}, {0x7000, 0x7FFF, {5, 6}}, {0x2000, 0x9000, {0, 6}},  // a write position past the ring
  };
  for (const Case& c : cases)
    EXPECT_EQ(store::blockRangeFor(c.read, c.write), c.expected) << std::hex << c.read << " " << c.write;
}

class DownloadTest : public DownloadFixture {
 protected:
  // Runs a short process on the controller and ends it, so the ring holds a
  // complete process and nothing changes while it is read.
  void recordProcess(sim::Controller& c, int minutes = 40) {
    c.updateState([](sim::ControllerState& s) {
      s.clock = sim::SimClock::fromDateTime(startTime());
      s.clockRunning = true;
    });
    sim::RecorderSettings settings;
    settings.programs = {*sim::parseProgram(QStringLiteral("4:30/60/40/50;45/80/72/30/2@12345678"), nullptr)};
    c.setRecorder(settings);
    ASSERT_EQ(c.process(QStringLiteral("start 4")), QString());
    clock.sleepMs(std::int64_t{minutes} * 60'000);
    ASSERT_EQ(c.process(QStringLiteral("end")), QString());
  }
};

TEST_F(DownloadTest, Command120OnProtocol1ReadsEveryBlockAndLeavesTheFirst8192BytesZero) {
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  recordProcess(c);
  const QByteArray image = c.registrationImage();
  c.clearRequests();

  EXPECT_EQ(runThread(command::IdentifyAndDownload), rc::Ok);
  // The identification comes first, then the six blocks and the closing pair.
  ASSERT_FALSE(c.requests().isEmpty());
  EXPECT_EQ(c.requests().first().code, 0x46);
  EXPECT_EQ(registrationRequests(c), blockReads({0, 1, 2, 3, 4, 5}));

  ASSERT_EQ(dumpFiles().size(), 1);
  const QByteArray dump = this->dump(dumpDirectory + QLatin1Char('/') + dumpFiles().first());
  ASSERT_EQ(dump.size(), store::kImageBytes);
  EXPECT_EQ(dump.left(store::kImageRingOffset), QByteArray(store::kImageRingOffset, '\0'));
  EXPECT_EQ(dump.mid(store::kImageRingOffset), image.mid(store::kImageRingOffset));
  // Named by the time and the controller, and imported with the controller's data.
  EXPECT_EQ(registration::controllerOfDumpFile(dumpFiles().first()), kControllerId);
  ASSERT_EQ(importer.contexts.size(), 1);
  EXPECT_EQ(importer.contexts[0].controller, kControllerId);
  EXPECT_EQ(importer.contexts[0].typeText, QStringLiteral("TYP: pvx372"));
  ASSERT_EQ(importer.sink.processes.size(), 1);
  EXPECT_EQ(importer.sink.processes[0].row.productId, QStringLiteral("12345678"));
  EXPECT_EQ(importer.sink.samples.size(), c.recorded().first().samples.size());
}

TEST_F(DownloadTest, PositionsChooseTheBlocksAndTheBlockTakesTheResult) {
  struct Case {
    int read, write;
    QList<int> blocks;  // of the ring, in the dump's 4096-byte slots 2..7
  };
  const Case cases[] = {
      {0x3000, 0x5800, {1, 2, 3, 4}},
      {0x6000, 0x3000, {0, 1, 2, 3, 4, 5}},
  };
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  c.setRegistrationImage(blockPattern());
  link.identityCache.mark(kControllerId, QStringLiteral("TYP: pvx372"));
  for (const Case& k : cases) {
    c.clearRequests();
    QDir(dumpDirectory).removeRecursively();
    QDir().mkpath(dumpDirectory);
    kwzlink::CurrentStateRecord copy;
    copy.readPos = k.read;
    copy.writePos = k.write;
    copy.result = 99;
    EXPECT_EQ(runThread(command::Download, reinterpret_cast<std::intptr_t>(&copy)), rc::Ok);
    EXPECT_EQ(copy.result, rc::Ok);
    QList<QPair<int, int>> expected;
    for (int b : k.blocks) expected.append({0x0101, b << 8});
    expected += QList<QPair<int, int>>{{0x0200, 0}, {0, 0}};
    EXPECT_EQ(registrationRequests(c), expected) << std::hex << k.read;
    ASSERT_EQ(dumpFiles().size(), 1);
    QList<int> expectedSlots{-1, -1, -1, -1, -1, -1, -1, -1};
    for (int b : k.blocks) expectedSlots[2 + b] = b;
    EXPECT_EQ(blocksIn(dump(dumpDirectory + QLatin1Char('/') + dumpFiles().first())), expectedSlots)
        << std::hex << k.read;
  }
  // 0x3000..0x6FFF of the first case is slots 3..6: blocks 1..4.
}

TEST_F(DownloadTest, EqualPositionsReadNothingAndLeaveNoFile) {
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  c.clearRequests();
  const store::DownloadOutcome out = download(0x4000, 0x4000);
  EXPECT_EQ(out.result, rc::NothingExchanged);
  EXPECT_TRUE(out.dumpFile.isEmpty());
  EXPECT_TRUE(registrationRequests(c).isEmpty());
  EXPECT_TRUE(dumpFiles().isEmpty());
  EXPECT_TRUE(importer.files.isEmpty());
}

TEST_F(DownloadTest, Command101ForAControllerNotIdentifiedSendsNothing) {
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  link.identityCache.clear();
  kwzlink::CurrentStateRecord copy;
  copy.result = 99;
  EXPECT_EQ(runThread(command::DownloadAgain, reinterpret_cast<std::intptr_t>(&copy)), rc::Ok);
  EXPECT_EQ(copy.result, rc::Ok);
  EXPECT_TRUE(c.requests().isEmpty());
  EXPECT_TRUE(dumpFiles().isEmpty());
}

TEST_F(DownloadTest, AnUnexpectedFailureShowsItsBoxAndStillCompletes) {
  struct Case {
    int command;
    QString box;
  };
  const Case cases[] = {{command::Download, QStringLiteral("Thread: 101")},
                        {command::DownloadAgain, QStringLiteral("Thread: 101")},
                        {command::IdentifyAndDownload, QStringLiteral("Thread: 120")}};
  addRecorder(QStringLiteral("pvx372"), Protocol::Block).setRegistrationImage(blockPattern());
  link.identityCache.mark(kControllerId, QStringLiteral("TYP: pvx372"));
  store::registerDownloadCommands({std::make_shared<download_testing::MemoryImporter>(), dumpDirectory,
                                   [](const store::DownloadOutcome&) { throw std::runtime_error("lost"); }});
  for (const Case& k : cases) {
    dialogs.clear();
    EXPECT_EQ(runThread(k.command), rc::Ok);  // the result reached before the failure
    EXPECT_EQ(dialogs.texts(), QStringList{k.box});
  }
}

TEST_F(DownloadTest, ProgressOfAProtocol1Download) {
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  recordProcess(c);
  ASSERT_EQ(download().result, rc::Ok);
  const auto p = progress();
  // Reading: 4, then 11 per block; the file: 2 more; storing from 0; the
  // import's own messages (value + 1 while storing); finished.
  const QList<QPair<int, int>> reading{{4, 0}, {15, 0}, {26, 0}, {37, 0}, {48, 0}, {59, 0}, {70, 0}, {72, 0}, {0, 1}};
  ASSERT_GT(p.size(), reading.size() + 1);
  EXPECT_EQ(p.mid(0, reading.size()), reading);
  for (int i = static_cast<int>(reading.size()); i + 1 < p.size(); ++i) EXPECT_EQ(p[i], qMakePair(1, 1)) << i;
  EXPECT_EQ(p.last(), qMakePair(0, 2));
  EXPECT_EQ(store::DownloadProgress::instance().ProgressStage.load(), 1);
}

TEST_F(DownloadTest, ADownloadInTheSameSecondOverwritesTheDump) {
  // The wall clock stands still; only the link's waits pass.
  struct StillClock final : Clock {
    explicit StillClock(Clock& inner) : inner(inner) {}
    DateTime now() override { return startTime(); }
    std::int64_t tickMs() override { return inner.tickMs(); }
    void sleepMs(std::int64_t ms) override { inner.sleepMs(ms); }
    Clock& inner;
  } still(clock);
  Clock::install(&still);
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  c.setRegistrationImage(blockPattern());
  const store::DownloadOutcome first = download();
  QByteArray changed = blockPattern();
  changed[store::kImageRingOffset] = 0x33;
  c.setRegistrationImage(changed);
  const store::DownloadOutcome second = download();
  Clock::install(&clock);

  EXPECT_EQ(first.result, rc::Ok);
  EXPECT_EQ(second.result, rc::Ok);
  EXPECT_EQ(first.dumpFile, second.dumpFile);
  EXPECT_EQ(QFileInfo(second.dumpFile).fileName(), QStringLiteral("2026-03-02 060000_7_.log"));
  EXPECT_EQ(dumpFiles(), QStringList{QStringLiteral("2026-03-02 060000_7_.log")});
  EXPECT_EQ(dump(second.dumpFile).mid(store::kImageRingOffset), changed.mid(store::kImageRingOffset));
}

TEST_F(DownloadTest, Protocol0ReadsUnderTheLockClearsOnlyWhenAskedAndUnlocks) {
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "KasujBufor on" : "KasujBufor off");
    sim::Controller& c = addRecorder(QStringLiteral("pvx5300"), Protocol::Memory, clear);
    recordProcess(c);
    const QByteArray image = c.registrationImage();
    c.clearRequests();
    const store::DownloadOutcome out = download();
    EXPECT_EQ(out.result, rc::Ok);

    // The lock, 64 reads of 512 bytes in address order, the clear telegram
    // when asked, the unlock.
    const QList<sim::Request> requests = c.requests();
    QList<int> reads;
    for (const auto& r : requests)
      if (r.framing == sim::Request::Framing::Memory && r.code == 10) reads.append(r.a);
    QList<int> addresses;
    for (int a = 0; a < store::kImageBytes; a += 512) addresses.append(a);
    EXPECT_EQ(reads, addresses);
    for (const auto& r : requests) {
      if (r.framing == sim::Request::Framing::Memory && r.code == 10) {
        EXPECT_EQ(r.n, 512);
      }
    }
    EXPECT_EQ(lockWrites(c), (QList<int>{1, 0}));
    EXPECT_EQ(c.telegrams().contains(qMakePair(111, 0)), clear);
    EXPECT_FALSE(c.registrationHeld());
    EXPECT_EQ(c.peekMemory(kwzlink::kLockWordAddress, 2), QByteArray(2, '\0'));
    // What was read is what the controller held; cleared only when asked.
    EXPECT_EQ(dump(out.dumpFile).mid(store::kImageRingOffset), image.mid(store::kImageRingOffset));
    EXPECT_EQ(c.registrationImage() == image, !clear);
    // 4, one per block, 2 for the file.
    const auto p = progress();
    ASSERT_GE(p.size(), 67);
    EXPECT_EQ(p[0], qMakePair(4, 0));
    EXPECT_EQ(p[64], qMakePair(68, 0));
    EXPECT_EQ(p[65], qMakePair(70, 0));
    EXPECT_EQ(p[66], qMakePair(0, 1));
    progress_.clear();
  }
}

// Eight consecutive failures of one block end the download with the
// block's code; seven do not. Nothing is kept of an incomplete image.
TEST_F(DownloadTest, EightConsecutiveFailuresEndTheDownload) {
  struct Case {
    Protocol protocol;
    FaultKind kind;
    int times;
    ResultCode expected;
  };
  const Case cases[] = {
      {Protocol::Block, FaultKind::NoAnswer, 7, rc::Ok},
      {Protocol::Block, FaultKind::NoAnswer, 8, rc::NoAnswer},
      {Protocol::Block, FaultKind::BadCheck, 8, rc::BadCheck},
      {Protocol::Memory, FaultKind::NoAnswer, 7, rc::Ok},
      {Protocol::Memory, FaultKind::NoAnswer, 8, rc::NoAnswer},
      {Protocol::Memory, FaultKind::BadCheck, 8, rc::BadCheck},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << (k.protocol == Protocol::Block ? "block " : "memory ")
                                    << sim::faultKindName(k.kind).toStdString() << " x" << k.times);
    QDir(dumpDirectory).removeRecursively();
    QDir().mkpath(dumpDirectory);
    importer.files.clear();
    sim::Controller& c =
        addRecorder(k.protocol == Protocol::Block ? QStringLiteral("pvx372") : QStringLiteral("pvx5300"), k.protocol);
    c.setRegistrationImage(blockPattern());
    // Protocol 1: blocks 0 and 1 pass; protocol 0: the lock and two reads.
    c.injectFault({k.kind, k.times, k.protocol == Protocol::Block ? 2 : 3});
    const store::DownloadOutcome out = download();
    EXPECT_EQ(out.result, k.expected);
    EXPECT_EQ(dumpFiles().size(), k.expected == rc::Ok ? 1 : 0);
    EXPECT_EQ(importer.files.size(), k.expected == rc::Ok ? 1 : 0);
    if (k.protocol == Protocol::Block) {
      const auto requests = registrationRequests(c);
      const int third = static_cast<int>(std::count(requests.cbegin(), requests.cend(), qMakePair(0x0101, 2 << 8)));
      EXPECT_EQ(third, std::min(k.times + 1, 8));
      // No closing requests after a failed read.
      EXPECT_EQ(requests.contains(qMakePair(0x0200, 0)), k.expected == rc::Ok);
    } else {
      // The lock is let go in every case.
      EXPECT_EQ(lockWrites(c).first(), 1);
      EXPECT_EQ(lockWrites(c).last(), 0);
      EXPECT_FALSE(c.registrationHeld());
    }
  }
}

TEST_F(DownloadTest, AFailedProtocol0ReadReleasesTheLockAndKeepsItsCode) {
  sim::Controller& c = addRecorder(QStringLiteral("pvx5300"), Protocol::Memory);
  recordProcess(c);
  // The lock and five reads pass, then the controller falls silent for
  // good: the unlock is still tried, a few times, and the code stays that
  // of the read.
  c.injectFault({FaultKind::NoAnswer, 0, 6});
  const store::DownloadOutcome out = download();
  EXPECT_EQ(out.result, rc::NoAnswer);
  const QList<int> locks = lockWrites(c);
  EXPECT_EQ(locks, QList<int>{1});  // the unlock writes were not answered, so not recorded...
  int unlockAttempts = 0;
  for (const auto& r : c.requests())
    if (r.framing == sim::Request::Framing::Memory && r.code == 15 && r.a == kwzlink::kLockWordAddress)
      ++unlockAttempts;
  EXPECT_EQ(unlockAttempts, 1 + 3);  // ...but they were sent: the lock, then three attempts
  EXPECT_TRUE(importer.files.isEmpty());

  // With the controller answering again, the release goes through.
  c.clearFaults();
  c.clearRequests();
  c.injectFault({FaultKind::NoAnswer, 8, 3});
  EXPECT_EQ(download().result, rc::NoAnswer);
  EXPECT_EQ(lockWrites(c), (QList<int>{1, 0}));
  EXPECT_FALSE(c.registrationHeld());
}

TEST_F(DownloadTest, InterruptEndsWith201AndStillReleasesTheLock) {
  for (const Protocol protocol : {Protocol::Block, Protocol::Memory}) {
    SCOPED_TRACE(protocol == Protocol::Block ? "block" : "memory");
    sim::Controller& c =
        addRecorder(protocol == Protocol::Block ? QStringLiteral("pvx372") : QStringLiteral("pvx5300"), protocol);
    recordProcess(c);
    c.clearRequests();
    // At 9600 bit/s the first block (or the first reads) take longer than this.
    line.setLineSpeedEmulation(true);
    pressInterruptAt(3000);
    const store::DownloadOutcome out = download();
    clock.onSleep = nullptr;
    EXPECT_EQ(out.result, rc::Interrupted);
    EXPECT_TRUE(dumpFiles().isEmpty());
    EXPECT_TRUE(importer.files.isEmpty());
    if (protocol == Protocol::Block) {
      EXPECT_FALSE(registrationRequests(c).contains(qMakePair(0x0200, 0)));
    } else {
      EXPECT_EQ(lockWrites(c), (QList<int>{1, 0}));
      EXPECT_FALSE(c.registrationHeld());
    }
    EXPECT_TRUE(link.InterruptRequest.load()) << "the user's request stays visible";
    link.InterruptRequest = false;
    line.setLineSpeedEmulation(false);
  }
}

// Once the whole image is in, it is kept and imported even when a closing
// step fails: the controller may already have let go of the data.
TEST_F(DownloadTest, AFailedClosingRequestKeepsAndImportsTheImage) {
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  recordProcess(c);
  c.injectFault({FaultKind::NoAnswer, 9, 6});
  const store::DownloadOutcome out = download();
  EXPECT_EQ(out.result, rc::NoAnswer);
  const auto requests = registrationRequests(c);
  EXPECT_EQ(std::count(requests.cbegin(), requests.cend(), qMakePair(0x0200, 0)), 9);
  EXPECT_FALSE(requests.contains(qMakePair(0, 0)));
  ASSERT_EQ(dumpFiles().size(), 1);
  EXPECT_EQ(importer.files.size(), 1);
  EXPECT_EQ(importer.sink.processes.size(), 1);
}

TEST_F(DownloadTest, TheClosingRequestsShareNineAttempts) {
  struct Case {
    int closingFailures;
    int finalFailures;
    ResultCode expected;
    int finalAttempts;
  };
  const Case cases[] = {
      {0, 7, rc::Ok, 8},  // the final request may use what the closing one left
      {0, 8, rc::NoAnswer, 8}, {4, 3, rc::Ok, 4},
      {4, 4, rc::NoAnswer, 4}, {8, 0, rc::Ok, 1},  // the closing request used all nine: the final still gets one
      {8, 1, rc::NoAnswer, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.closingFailures << "+" << k.finalFailures);
    sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
    c.setRegistrationImage(blockPattern());
    // Faults apply one after the other: the six blocks pass, then the
    // closing request's failures, one success, the final request's.
    if (k.closingFailures > 0) c.injectFault({FaultKind::NoAnswer, k.closingFailures, 6});
    if (k.finalFailures > 0) c.injectFault({FaultKind::NoAnswer, k.finalFailures, k.closingFailures > 0 ? 1 : 7});
    const store::DownloadOutcome out = download();
    const auto requests = registrationRequests(c);
    EXPECT_EQ(std::count(requests.cbegin(), requests.cend(), qMakePair(0x0200, 0)), k.closingFailures + 1);
    EXPECT_EQ(std::count(requests.cbegin(), requests.cend(), qMakePair(0, 0)), k.finalAttempts);
    EXPECT_EQ(out.result, k.expected);
  }
}

TEST_F(DownloadTest, AFailureEscapingTheImportIsNotReportedAsSuccess) {
  sim::Controller& c = addRecorder(QStringLiteral("pvx372"), Protocol::Block);
  recordProcess(c);
  importer.throwOnImport = true;
  const store::DownloadOutcome out = download();
  EXPECT_EQ(out.result, rc::DownloadImage);
  // The dump file keeps the data for a later import.
  ASSERT_EQ(dumpFiles().size(), 1);
  EXPECT_EQ(dump(out.dumpFile).size(), store::kImageBytes);
}

class PageDownloadTest : public DownloadFixture {
 protected:
  // A page of one process: the header and `samples` samples.
  static QByteArray page(int sequence, const DateTime& first, int samples) {
    QByteArray p = sim::pages::pageHeader(first, 1, 2, sequence);
    for (int i = 0; i < samples; ++i)
      p += sim::pages::sampleRecord(0, 600 + i, 400 + i, 50,
                                    sim::pages::kFlagSample | (i == 0 && sequence > 0 ? sim::pages::kFlagFirst : 0),
                                    700);
    p.append(sim::pages::kPageBytes - p.size(), '\xFF');
    return p;
  }

  QList<int> pagesRequested(const sim::Controller& c, int subCode) const {
    QList<int> out;
    for (const auto& r : c.requests())
      if (r.framing == sim::Request::Framing::Prefixed && r.code == 0x44 && r.subCode == subCode) out.append(r.a);
    return out;
  }
};

TEST_F(PageDownloadTest, ReadPosition4095AndWritePosition2ReadPages0To2ThenSetTheReadPositionTo1) {
  sim::Controller& c = addRecorder(QStringLiteral("tdz6000"), Protocol::Block);
  recordType = QStringLiteral("tdz6000");
  c.setRegistrationPage(0, page(9, startTime(), 5));
  c.setRegistrationPage(1, page(9, startTime().addMs(5 * 60'000), 5));
  c.setRegistrationPage(2, page(9, startTime().addMs(10 * 60'000), 3));
  const store::DownloadOutcome out = download(4095, 2);
  EXPECT_EQ(out.result, rc::Ok);
  EXPECT_EQ(pagesRequested(c, 1), (QList<int>{0, 1, 2}));
  // Page 2 is the one the controller is filling: read, but left unread.
  EXPECT_EQ(pagesRequested(c, 2), QList<int>{1});
  EXPECT_EQ(c.state().readPos, 1);
  // Each page was imported as it came; no dump file for this model.
  EXPECT_EQ(importer.pages.size(), 3);
  EXPECT_TRUE(dumpFiles().isEmpty());
  EXPECT_EQ(importer.sink.processes.size(), 1);
  EXPECT_EQ(importer.sink.samples.size(), 13);
  // Progress per page while storing: (i - start + 1) * 100 / (last - start).
  EXPECT_EQ(progress(), (QList<QPair<int, int>>{{50, 1}, {100, 1}, {150, 1}}));
}

TEST_F(PageDownloadTest, WithoutPositionsTheStateSaysWhatToRead) {
  sim::Controller& c = addRecorder(QStringLiteral("tdz6000"), Protocol::Block);
  recordType = QStringLiteral("tdz6000");
  for (int p = 0; p < 6; ++p) c.setRegistrationPage(p, page(4, startTime().addMs(p * 5 * 60'000), 5));
  c.updateState([](sim::ControllerState& s) {
    s.writePos = 5;
    s.readPos = 2;
  });
  EXPECT_EQ(download().result, rc::Ok);
  EXPECT_EQ(pagesRequested(c, 1), (QList<int>{3, 4, 5}));
  EXPECT_EQ(c.state().readPos, 4);

  // The write page again, for what the controller wrote there since; the
  // read position is where it belongs already.
  c.clearRequests();
  EXPECT_EQ(download().result, rc::Ok);
  EXPECT_EQ(pagesRequested(c, 1), QList<int>{5});
  EXPECT_TRUE(pagesRequested(c, 2).isEmpty());
  EXPECT_EQ(c.state().readPos, 4);
}

// Which pages are read and where the read position goes, from the positions
// given (command 101) or those the state reports. Equal positions mean
// nothing new; a position outside 0..4095 is a bad answer, never read by or
// sent back.
TEST_F(PageDownloadTest, PositionsChooseThePagesAndTheNewReadPosition) {
  struct Case {
    int read, write;
    bool fromState;
    QList<int> pages;
    QList<int> positionSet;
    ResultCode expected;
  };
  const Case cases[] = {
      {4094, 1, false, {4095, 0, 1}, {0}, rc::Ok},  // wrapping, up to the write page
      {4, 5, false, {5}, {}, rc::Ok},               // only the write page: the position stays
      {4095, 0, false, {0}, {}, rc::Ok},
      {2, 5, true, {3, 4, 5}, {4}, rc::Ok},
      {7, 7, false, {}, {}, rc::NothingExchanged},
      {7, 7, true, {}, {}, rc::NothingExchanged},
      {4096, 2, false, {}, {}, rc::BadAck},
      {3, 4096, false, {}, {}, rc::BadAck},
      {-1, 3, false, {}, {}, rc::BadAck},
      {4200, 5000, true, {}, {}, rc::BadAck},
      {3, 0xFFFF, true, {}, {}, rc::BadAck},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.read << " " << k.write << (k.fromState ? " from the state" : " given"));
    sim::Controller& c = addRecorder(QStringLiteral("tdz6000"), Protocol::Block);
    recordType = QStringLiteral("tdz6000");
    for (int p : {4095, 0, 1, 2, 3, 4, 5}) c.setRegistrationPage(p, page(4, startTime().addMs(p * 5 * 60'000), 5));
    if (k.fromState) {
      c.updateState([&](sim::ControllerState& s) {
        s.writePos = k.write;
        s.readPos = k.read;
      });
    }
    EXPECT_EQ(k.fromState ? download().result : download(k.read, k.write).result, k.expected);
    EXPECT_EQ(pagesRequested(c, 1), k.pages);
    EXPECT_EQ(pagesRequested(c, 2), k.positionSet);
  }
}

// "Przerwij" during a page's import may have stopped it part way: that page
// is not taken, the read position stays on the page before.
TEST_F(PageDownloadTest, APageInterruptedDuringItsImportIsNotTaken) {
  struct InterruptOnPage final : store::RegistrationImporter {
    InterruptOnPage(store::RegistrationImporter& inner, int page) : inner(inner), page(page) {}
    int importDumpFile(const QString& f, registration::DuplicateRule r,
                       const registration::ImportContext& ctx) override {
      return inner.importDumpFile(f, r, ctx);
    }
    int importPage(const QByteArray& p, const registration::ImportContext& ctx) override {
      if (++count == page) kwzlink::ControllerLink::instance().InterruptRequest = true;
      return inner.importPage(p, ctx);
    }
    store::RegistrationImporter& inner;
    int page;
    int count = 0;
  } interrupting(importer, 3);
  activeImporter = &interrupting;
  sim::Controller& c = addRecorder(QStringLiteral("tdz6000"), Protocol::Block);
  recordType = QStringLiteral("tdz6000");
  for (int p = 0; p < 6; ++p) c.setRegistrationPage(p, page(4, startTime().addMs(p * 5 * 60'000), 5));
  EXPECT_EQ(download(0, 5).result, rc::Interrupted);
  activeImporter = &importer;
  link.InterruptRequest = false;
  EXPECT_EQ(pagesRequested(c, 1), (QList<int>{1, 2, 3}));
  EXPECT_EQ(pagesRequested(c, 2), QList<int>{2});
  EXPECT_EQ(c.state().readPos, 2);
}

// A page that cannot be read stops the download with its code; the
// controller is still told of the pages stored before it, so the next
// download starts after them.
TEST_F(PageDownloadTest, APageThatFailsKeepsItsCodeAfterTheReadPositionIsSet) {
  struct Case {
    FaultKind kind;
    ResultCode expected;
  };
  const Case cases[] = {{FaultKind::NoAnswer, rc::NoAnswer}, {FaultKind::WrongAck, rc::UnknownDevice}};
  for (const Case& k : cases) {
    SCOPED_TRACE(sim::faultKindName(k.kind).toStdString());
    sim::Controller& c = addRecorder(QStringLiteral("tdz6000"), Protocol::Block);
    recordType = QStringLiteral("tdz6000");
    for (int p = 0; p < 6; ++p) c.setRegistrationPage(p, page(4, startTime().addMs(p * 5 * 60'000), 5));
    // Pages 1 and 2 pass; page 3 fails all its attempts.
    c.injectFault({k.kind, k.kind == FaultKind::WrongAck ? 1 : 3, 2});
    EXPECT_EQ(download(0, 5).result, k.expected);
    EXPECT_EQ(pagesRequested(c, 2), QList<int>{2});
    EXPECT_EQ(c.state().readPos, 2);
  }
}

TEST_F(PageDownloadTest, InterruptStopsAfterThePageWith201) {
  sim::Controller& c = addRecorder(QStringLiteral("tdz6000"), Protocol::Block);
  recordType = QStringLiteral("tdz6000");
  for (int p = 0; p < 40; ++p) c.setRegistrationPage(p, page(4, startTime().addMs(p * 5 * 60'000), 5));
  line.setLineSpeedEmulation(true);  // a page takes about 0.3 s at 9600 bit/s
  pressInterruptAt(1000);
  EXPECT_EQ(download(0, 39).result, rc::Interrupted);
  clock.onSleep = nullptr;
  EXPECT_LT(importer.pages.size(), 39);
  EXPECT_GE(importer.pages.size(), 1);
  link.InterruptRequest = false;
}
