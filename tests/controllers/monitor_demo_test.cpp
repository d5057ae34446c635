// The demo plant of scripts/run.sh under the monitor, in virtual time: the
// plant file's chambers run their processes at their speed-up, the monitor
// polls them once a second and downloads each buffer by its own rule, and in
// the end the database holds every process the controllers recorded, each
// once, sample for sample. KWZ_DEMO_MINUTES sets how long the plant runs
// before its processes are ended (5 virtual minutes unless set).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdlib>
#include <iostream>

#include "controllers/tfrm_monitor.h"
#include "controllers/tfrm_procodczyt.h"
#include "shell/session.h"
#include "sim/plant.h"
#include "sim/simulator.h"
#include "store/download/downloadcommands.h"
#include "tests/controllers/controllersfixture.h"
#include "tests/soak/comparison.h"

namespace {

constexpr std::int64_t kTickMs = 1000;
constexpr int kDefaultMinutes = 5;
// After the plant stops, how long the monitor may take to fetch what is left
// (the pvx084r waits a minute with an unchanged block count).
constexpr int kDrainTicks = 600;
// Ticks after that for one more round over every controller: the older
// model's last page is downloaded at its next poll.
constexpr int kLastRoundTicks = 30;
constexpr int kPageCount = 4096;

QString demoFile(const char* name) {
  return QDir(QStringLiteral(KWZ_TEST_DATA "/../../scripts")).filePath(QLatin1String(name));
}

int demoMinutes() {
  const char* text = std::getenv("KWZ_DEMO_MINUTES");
  const int minutes = text ? std::atoi(text) : 0;
  return minutes > 0 ? minutes : kDefaultMinutes;
}

// One line of scripts/demo-controllers.tsv: the record run.sh stores.
struct Registration {
  int port = 0;
  int address = 0;
  int protocol = 0;
  QString type;
  QString name;
};

QList<Registration> readRegistrations(QString* error) {
  QFile file(demoFile("demo-controllers.tsv"));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.fileName() + QStringLiteral(": ") + file.errorString();
    return {};
  }
  QList<Registration> out;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() != 5) {
      *error = QStringLiteral("not five fields: ") + line;
      return {};
    }
    out.append({f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3], f[4]});
  }
  return out;
}

struct Chamber {
  Registration registration;
  sim::Controller* controller = nullptr;
  int id = 0;
};

class MonitorDemoTest : public controllers_testing::ControllersTest {
 protected:
  MonitorDemoTest() {
    QString error;
    const auto plant = sim::loadPlantFile(demoFile("demo-plant.json"), &error);
    if (!plant) {
      ADD_FAILURE() << error.toStdString();
      return;
    }
    // The controllers' clocks start at the test clock's time.
    simulator.build(*plant);
    link.ports.setFactory([this](int number) -> std::unique_ptr<platform::SerialPort> {
      sim::Line* line = simulator.line(QStringLiteral("COM%1").arg(number));
      if (!line) return nullptr;
      return std::make_unique<sim::SimPort>(*line);
    });
    const QList<Registration> registrations = readRegistrations(&error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    for (const Registration& r : registrations) {
      Chamber c;
      c.registration = r;
      const sim::Line* line = simulator.line(QStringLiteral("COM%1").arg(r.port));
      c.controller = line ? line->find(r.address) : nullptr;
      if (!c.controller) {
        ADD_FAILURE() << r.name.toStdString() << ": no controller at COM" << r.port << " address " << r.address
                      << " in the plant";
        continue;
      }
      EXPECT_EQ(c.controller->profile().typeText, r.type) << r.name.toStdString();
      EXPECT_EQ(c.controller->config().protocol == sim::Protocol::Memory ? 0 : 1, r.protocol) << r.name.toStdString();
      c.id = store(r);
      chambers.push_back(c);
    }

    session.dataModule = &dm();
    session.startupDirectory = dir_.path(QStringLiteral("praca"));
    QDir().mkpath(session.startupDirectory);
    controllers::registerDownloads(session);
  }
  ~MonitorDemoTest() override { store::unregisterDownloadCommands(); }

  // As `kwz controller add --com C --addr A --speed 9600 --proto P --type T`.
  int store(const Registration& r) {
    auto& t = *dm().Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), r.name);
    t.setValue(QStringLiteral("Com"), r.port);
    t.setValue(QStringLiteral("Adres485"), r.address);
    t.setValue(QStringLiteral("Vtrans"), 9600);
    t.setValue(QStringLiteral("PROTOKOL"), r.protocol);
    t.setValue(QStringLiteral("KasujBufor"), true);
    t.setValue(QStringLiteral("TypSterow"), r.type);
    t.post();
    return t.asInt(QStringLiteral("Id_numer"));
  }

  // One second of the monitor's polling, and whatever it started, to its end.
  void tick(controllers::TFrm_monitor& monitor) {
    clock_.advance(kTickMs);
    monitor.Timer1Timer();
    ASSERT_TRUE(pumpUntil([&] { return !monitor.busy(); })) << "the monitor's worker never ended";
  }

  // Whether the monitor's rule ever downloads this controller: the state a
  // memory-protocol controller reports carries no buffer counters, so the
  // monitor leaves its registrations to the reading window.
  static bool downloadedByMonitor(const Chamber& c) { return c.registration.protocol == 1; }

  // Everything the monitor will fetch is fetched: a ring down to nothing;
  // the older model's pages down to the page it fills, which each download
  // reads again, so it stays one ahead of the read position.
  bool allDownloaded() const {
    for (const Chamber& c : chambers) {
      if (!downloadedByMonitor(c)) continue;
      const sim::ControllerState s = c.controller->state();
      const bool paged = c.controller->profile().family == sim::Family::Prefixed;
      const int unread = (s.writePos - s.readPos + kPageCount) % kPageCount;
      if (unread > (paged ? 1 : 0)) return false;
    }
    return true;
  }

  soak::Comparison compare(const Chamber& c) {
    soak::Truth truth;
    if (downloadedByMonitor(c)) truth.processes = c.controller->recorded();
    truth.paged = c.controller->profile().family == sim::Family::Prefixed;
    truth.humidityZero = c.controller->profile().ringHumidityUnused;
    for (const auto& p : truth.processes) truth.mayBeMissing.emplace_back(p.samples.size(), false);
    return soak::compare(truth, soak::readStored(dm().database(), c.id, truth.paged));
  }

  sim::Simulator simulator;
  std::vector<Chamber> chambers;
  shell::Session session;
};

TEST_F(MonitorDemoTest, StoresEveryProcessTheChambersRecordedOnceAndWhole) {
  ASSERT_FALSE(chambers.empty());
  controllers::TFrm_monitor monitor(session);
  monitor.prepare();
  auto* timer = monitor.findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_NE(timer, nullptr);
  timer->stop();

  const int minutes = demoMinutes();
  for (int t = 0; t < minutes * 60; ++t) ASSERT_NO_FATAL_FAILURE(tick(monitor));

  // The plant stops: every process ends, and no clock runs on to start the
  // next one, so what the monitor has still to fetch is fixed.
  for (const Chamber& c : chambers) {
    c.controller->process(QStringLiteral("end"));  // refused between two processes
    c.controller->updateState([](sim::ControllerState& s) { s.clockRunning = false; });
  }
  int drained = 0;
  while (!allDownloaded() && drained < kDrainTicks) {
    ASSERT_NO_FATAL_FAILURE(tick(monitor));
    ++drained;
  }
  EXPECT_TRUE(allDownloaded()) << "buffers left undownloaded " << kDrainTicks << " s after the plant stopped";
  for (int t = 0; t < kLastRoundTicks; ++t) ASSERT_NO_FATAL_FAILURE(tick(monitor));

  int processes = 0;
  for (const Chamber& c : chambers) {
    const std::string name = c.registration.name.toStdString();
    const int recorded = static_cast<int>(c.controller->recorded().size());
    EXPECT_GT(recorded, 0) << name << " recorded nothing: the run proves nothing for it";
    const soak::Comparison result = compare(c);
    std::string findings;
    for (const soak::Finding& f : result.findings)
      findings += "  " + soak::kindName(f.kind).toStdString() + " " + f.time.dateTimeText().toStdString() + ": " +
                  f.text.toStdString() + "\n";
    if (downloadedByMonitor(c)) {
      processes += recorded;
      EXPECT_EQ(result.counts.processesStored, recorded) << name;
      EXPECT_TRUE(result.counts.clean()) << name << ": stored records differ from what the controller recorded\n"
                                         << findings;
    } else {
      EXPECT_EQ(result.counts.processesStored, 0) << name << ": downloaded without counters calling for it";
    }
  }
  // Some chamber went through a whole process and into the next one, so the
  // monitor downloaded it more than once.
  EXPECT_GT(processes, static_cast<int>(chambers.size()))
      << "no chamber started a second process in " << minutes << " minutes";
  std::cout << processes << " processes of " << chambers.size() << " chambers in " << minutes
            << " virtual minutes, the last buffer fetched " << drained << " s after the plant stopped\n";
}

}  // namespace
