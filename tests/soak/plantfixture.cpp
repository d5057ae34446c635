/*
 * Builds the simulated PC for the soak. The constructor makes the dump directory, installs the
 * port factory, and registers the download commands with a forwarding importer and an outcome
 * callback. It then starts the program, which creates the data module first and the TableImporter
 * built on it second. Teardown and restartProgram clear the importer pointer before destroying
 * either. restartProgram also restores power and resets the link. runThread runs one worker
 * command and waits for it in an event loop. takeOutcome hands over what the callback stored,
 * under the same mutex.
 */
#include "tests/soak/plantfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdlib>

#include "link/twatekrs.h"
#include "sim/simport.h"
#include "store/download/downloadcommands.h"
#include "tests/download/forwardingimporter.h"

namespace soak {

using download_testing::ForwardingImporter;

PlantFixture::PlantFixture() : dumpDirectory(dir.path(QStringLiteral("dumps"))), window_([](const PostedMessage&) {}) {
  QDir().mkpath(dumpDirectory);
  makePorts();
  store::DownloadServices services;
  services.importer = std::make_shared<ForwardingImporter>(importer);
  services.dumpDirectory = dumpDirectory;
  // Only the latest outcome is kept; takeOutcome clears it, so a download that reports nothing
  // leaves no outcome.
  services.onOutcome = [this](const store::DownloadOutcome& o) {
    QMutexLocker lock(&outcomeMutex_);
    outcome_ = o;
  };
  store::registerDownloadCommands(std::move(services));
  startProgram();
}

PlantFixture::~PlantFixture() {
  // The importer is cleared before tables is reset, and the module goes last because the
  // TableImporter was built on it.
  importer = nullptr;
  tables.reset();
  module.reset();
  // The commands outlive the fixture; they must not reach it.
  static store::RegistrationImporter* none = nullptr;
  store::registerDownloadCommands({std::make_shared<ForwardingImporter>(none), QDir::tempPath(), {}});
}

void PlantFixture::makePorts() {
  // Every port the link makes goes dark with the PC.
  link.ports.setFactory([this](int number) -> std::unique_ptr<platform::SerialPort> {
    // Only ports 1 and 2 have simulated lines; any other number gets no port.
    if (number != 1 && number != 2) return nullptr;
    // Each port wraps a SimPort on its line in a PoweredPort tied to the shared PowerCut, so a cut
    // silences both lines.
    return std::make_unique<PoweredPort>(std::make_unique<sim::SimPort>(lineOf(number)), power);
  });
}

platform::SerialPort& PlantFixture::openPort(int number) {
  platform::SerialPort* p = link.ports.primary(number);
  EXPECT_NE(p, nullptr);
  // The port may already be open from an earlier exchange; it is opened only once.
  if (!p->isOpen()) {
    EXPECT_EQ(p->open(), platform::PortError::None);
  }
  return *p;
}

void PlantFixture::startProgram() {
  store::DataModuleOptions o;
  o.directory = dir.path(QStringLiteral("DANE"));
  o.workingDirectory = dir.path();
  o.askAdministratorPassword = false;
  module = std::make_unique<store::TDataModule1>(std::move(o));
  // Built with power.wrapper(), so every sink call an import makes is counted and can be cut.
  tables = std::make_unique<store::TableImporter>(*module, power.wrapper());
  importer = tables.get();
}

void PlantFixture::restartProgram() {
  importer = nullptr;
  tables.reset();
  module.reset();
  // Power returns before the new program starts, so an old countdown cannot cut its first sink
  // calls.
  power.powerBack();
  // A new process: no controller identified yet, ports opened afresh.
  linktest::resetLink(link);
  makePorts();
  startProgram();
}

kwzlink::ResultCode PlantFixture::runThread(int command, std::intptr_t parameter) {
  bool terminated = false;
  kwzlink::ResultCode result = kwzlink::rc::NothingExchanged;
  const kwzlink::CurrentController& c = link.Current;
  // The worker receives the current controller's port, address, speed and protocol when it is
  // constructed.
  auto* thread = new kwzlink::TWatekRs(true, &window_, parameter, command, c.port, c.address, c.speed, c.protocol);
  // Waits in the event loop, not spinning: the worker needs the second core.
  QEventLoop loop;
  thread->setOnTerminate([&] {
    terminated = true;
    // The result is read from link.CurrentState when the worker terminates, before the loop quits.
    result = link.CurrentState.result;
    loop.quit();
  });
  // 300,000 ms bound the wait; if the timer fires first, terminated stays false and the run aborts
  // below.
  QTimer::singleShot(300'000, &loop, &QEventLoop::quit);
  thread->start(QThread::LowestPriority);
  loop.exec();
  // Another transaction must not start while this one still runs.
  if (!terminated) {
    ADD_FAILURE() << "the worker thread did not end";
    std::abort();
  }
  // Handles events that were still pending when the loop quit.
  QCoreApplication::processEvents();
  return result;
}

std::optional<store::DownloadOutcome> PlantFixture::takeOutcome() {
  QMutexLocker lock(&outcomeMutex_);
  return std::exchange(outcome_, std::nullopt);
}

std::shared_ptr<bool> PlantFixture::pressInterruptWhen(std::function<bool()> due) {
  auto pressed = std::make_shared<bool>(false);
  // Replaces any earlier onSleep hook and runs on each clock sleep. Once the interrupt has been
  // pressed, or while due() is false, it does nothing.
  clock.onSleep = [this, due = std::move(due), pressed](std::int64_t) {
    if (*pressed || !due()) return;
    *pressed = true;
    link.InterruptRequest = true;
  };
  return pressed;
}

void PlantFixture::keepFiles(const QString& target) const {
  testing_support::copyFiles(dir.path(), target);
}

}  // namespace soak
