/*
 * Sets up registration downloads against simulated controllers and records what they produce. The
 * constructor routes the download commands to a ForwardingImporter and a dump directory. It also
 * gives them a window that keeps each TransferProgress message. addRecorder adds a controller and
 * points link.Current and recordType at it, and it must come first because download and runThread
 * build their jobs from that state. download calls DownloadRegistrations directly with
 * *activeImporter, while runThread goes through the TWatekRs worker thread. The remaining helpers
 * read back dump files, progress and the requests the simulated controller received.
 */
#include "tests/download/downloadfixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "link/registrationbuffer.h"
#include "link/twatekrs.h"
#include "sim/program.h"
#include "store/download/progress.h"
#include "tests/download/forwardingimporter.h"

namespace download_testing {

DownloadFixture::DownloadFixture()
    : dumpDirectory(dir.path(QStringLiteral("dumps"))), window([this](const PostedMessage& m) {
        // Only progress messages are kept, as (wParam, lParam) pairs in arrival order; progress()
        // reads them back.
        if (m.message == msg::TransferProgress)
          progress_.append({static_cast<int>(m.wParam), static_cast<int>(m.lParam)});
      }) {
  QDir().mkpath(dumpDirectory);
  store::DownloadServices services;
  services.importer = std::make_shared<ForwardingImporter>(activeImporter);
  services.dumpDirectory = dumpDirectory;
  store::registerDownloadCommands(std::move(services));
  // The progress singleton outlives each test, so it is reset here to keep values from an earlier
  // download out of this test.
  store::DownloadProgress::instance().ProgressValue = 0;
  store::DownloadProgress::instance().ProgressStage = 0;
}

DownloadFixture::~DownloadFixture() {
  // The commands must not reach this fixture's importer after it is gone.
  store::registerDownloadCommands({std::make_shared<MemoryImporter>(), QDir::tempPath(), {}});
}

sim::Controller& DownloadFixture::addRecorder(const QString& type, sim::Protocol protocol, bool clearBuffer) {
  // The pre-increment gives each added controller a fresh bus address, and later calls use that
  // address.
  controller = &addController(++address, type, protocol);
  recordType = controller->profile().typeText;
  // An id that is already set is kept; kControllerId is used only while the id is still zero.
  if (link.Current.id == 0) link.Current.id = kControllerId;
  link.Current.port = 1;
  link.Current.address = address;
  link.Current.speed = 9600;
  link.Current.protocol = static_cast<int>(protocol);
  link.Current.clearBuffer = clearBuffer;
  link.Current.typeText = recordType;
  link.protocol = static_cast<int>(protocol);
  return *controller;
}

void DownloadFixture::attachRecorder(sim::Controller& c, const QStringList& programs) {
  const DateTime now = clock.now();
  c.updateState([&](sim::ControllerState& s) {
    s.clock = sim::SimClock::fromDateTime(now);
    s.clockRunning = true;
  });
  sim::RecorderSettings settings;
  for (const QString& text : programs) {
    QString error;
    const auto program = sim::parseProgram(text, &error);
    EXPECT_TRUE(program) << error.toStdString();
    if (program) settings.programs.append(*program);
  }
  c.setRecorder(settings);
}

// The job takes its protocol, id and clearBuffer from link.Current and its address from the last
// addRecorder, with the speed fixed at 9600. It bypasses the registered commands and uses
// *activeImporter, so a test can swap in a wrapping importer.
store::DownloadOutcome DownloadFixture::download(int readPos, int writePos) {
  const store::DownloadJob job{port(),     address,      9600,    link.Current.protocol, recordType,
                               readPos,    writePos,     &window, link.Current.id,       link.Current.clearBuffer,
                               recordType, dumpDirectory};
  return store::DownloadRegistrations(job, *activeImporter);
}

kwzlink::ResultCode DownloadFixture::runThread(int command, std::intptr_t parameter) {
  bool terminated = false;
  // If the thread never reports its end before the timeout, this default is what gets returned.
  kwzlink::ResultCode result = kwzlink::rc::NothingExchanged;
  QEventLoop loop;
  auto* thread = new kwzlink::TWatekRs(true, &window, parameter, command, 1, address, 9600, link.Current.protocol);
  // The notice of its end comes as an event on this thread: wait in an event
  // loop for it, as a window does, instead of spinning.
  thread->setOnTerminate([&] {
    terminated = true;
    result = link.CurrentState.result;
    loop.quit();
  });
  thread->start(QThread::LowestPriority);
  // This is a 60 s cap so a hung worker fails the expectation below instead of blocking the test
  // forever.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  if (!terminated) loop.exec();
  EXPECT_TRUE(terminated) << "the worker thread did not end";
  // Events posted before the end notice, such as progress messages, are delivered here before the
  // caller inspects state.
  QCoreApplication::processEvents();
  return result;
}

QStringList DownloadFixture::dumpFiles() const {
  return QDir(dumpDirectory).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

QStringList DownloadFixture::pendingMarks() const {
  return QDir(dumpDirectory).entryList({QStringLiteral("*.pending")}, QDir::Files, QDir::Name);
}

QList<QPair<int, int>> DownloadFixture::progress() {
  // Progress arrives as posted events, so they are delivered first to bring progress_ up to date.
  QCoreApplication::processEvents();
  return progress_;
}

void DownloadFixture::pressInterruptAt(std::int64_t atMs) {
  // The deadline is counted on the fixture clock from the moment of this call. The hook fires
  // once, on the first sleep whose tick reaches it, and callers reset clock.onSleep afterwards.
  const std::int64_t at = clock.tickMs() + atMs;
  auto fired = std::make_shared<bool>(false);
  clock.onSleep = [this, at, fired](std::int64_t tick) {
    if (*fired || tick < at) return;
    *fired = true;
    link.InterruptRequest = true;
  };
}

QList<QPair<int, int>> DownloadFixture::registrationRequests(const sim::Controller& c) {
  QList<QPair<int, int>> out;
  for (const sim::Request& r : c.requests())
    if (r.framing == sim::Request::Framing::Block && r.code == 0x44) out.append({r.a, r.n});
  return out;
}

QList<int> DownloadFixture::lockWrites(const sim::Controller& c) {
  QList<int> out;
  for (const sim::Request& r : c.requests())
    if (r.framing == sim::Request::Framing::MemoryData && r.a == kwzlink::kLockWordAddress && !r.data.isEmpty())
      out.append(static_cast<std::uint8_t>(r.data[0]));
  return out;
}

}  // namespace download_testing
