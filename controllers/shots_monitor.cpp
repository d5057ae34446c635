/*
 * Takes the pictures of the monitor, of its detail view and of a download under way, using
 * simulated controllers on two serial lines. pictureMonitor installs a HoldingClock, adds a fixed
 * set of chambers to the controller table and to the simulation, and runs virtual time so their
 * programs get under way. It then points the link's port factory at the simulated lines. The
 * monitor's own timer is stopped, and each poll is driven through tick, which advances the clock
 * and pumps events until the monitor is idle. ShootInDownload holds the worker and the monitor's
 * later messages while the download pictures are taken.
 */
#include "controllers/shots_monitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/shots_holdingclock.h"
#include "controllers/shots_recording.h"
#include "controllers/tfrm_detal.h"
#include "controllers/tfrm_monitor.h"
#include "controllers/tfrm_procodczyt.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "sim/line.h"
#include "sim/program.h"
#include "sim/simport.h"
#include "store/download/controllerrecord.h"
#include "store/module/datamodule1.h"

namespace controllers::shots {

namespace {

// One virtual minute in milliseconds, the unit for clock.sleepMs.
constexpr std::int64_t kMinute = 60'000;
// Real time, not virtual: pumpUntil gives up after this many milliseconds.
constexpr int kRealBoundMs = 20000;   // for one read or download to end
// The lowest progress value (wParam) that sets off the download picture.
constexpr int kGaugeForPicture = 10;  // the gauge plainly under way

// The chambers of the pictures. Each runs its program from `startMinute`
// (of the hour the plant runs before the pictures), or stands idle.
struct Chamber {
  const char* name;
  int port;
  int address;
  const char* model;
  const char* program;  // empty: idle
  // Only the multiples of 5 from 0 to 40 are ever reached by the start loop; any other value never
  // starts.
  int startMinute;
  // One '0' or '1' per relay, in relay order; the string's length sets how many relays are
  // written.
  const char* relays;
  int step;  // step-name index while running
  const char* product;
  const char* productName;
};

// clang-format off
constexpr Chamber kChambers[] = {
  {"Wędzarnia 1",   1, 3, "pfb862",   "21:20/50/0/55/1;30/65/45/40/2;40/75/70/25/3@40050601", 0,
   "011010011000101100000110", 2, "40050601", "Kiełbasa śląska"},
  {"Wędzarnia 2",   1, 4, "pvx6741",  "12:35/70/60/40/2;25/82/72/20/4@20030401", 15,
   "101100010010100001100010", 1, "20030401", "Szynka wędzona"},
  {"Wędzarnia TDZ", 2, 1, "tdz6000",  "5:25/60/0/50/1;35/78/70/30/2;15/84/72/0/3@70080901", 10,
   "110000101100010001000010", 1, "70080901", ""},
  {"Suszarnia",     2, 2, "pv900kor", "2:60/55/30/65/1;60/62/22/55/2@50060701", 5,
   "111000110100000010011001", 0, "50060701", "Tarcica bukowa"},
  {"Rozmrażalnia",  2, 3, "pvx084r",  "", 0, "1010", 0, "60070801", ""},
  {"Parzelnia 2",   2, 4, "pvx372",   "3:20/78/72/90@30040501", 0, "100110010001", 0, "30040501", "Szynka gotowana"},
};
// clang-format on
constexpr const char* kDownloadChamber = "Parzelnia 2";
// Its port has no simulated line: the factory returns nullptr for number 3, so the link gets no
// port for it.
constexpr const char* kUnreachable = "Komora 9 (wyłączona)";
constexpr int kUnreachablePort = 3;

// Adds a product's name only once: an empty name, or a product already in the table, leaves the
// table unchanged.
void addName(store::TDataModule1& dm, const QString& product, const QString& name) {
  if (name.isEmpty()) return;
  store::Dataset& t = *dm.Tab_procname;
  if (!t.active()) t.open();
  if (t.locate({QStringLiteral("Id_procesu")}, {product})) return;
  t.append();
  t.setValue(QStringLiteral("Id_procesu"), product);
  t.setValue(QStringLiteral("Nazwaprocesu"), name);
  t.post();
}

// Processes events in slices of up to 20 ms until done holds or kRealBoundMs of real time has
// passed; the result tells which happened.
bool pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < kRealBoundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Shoots once, at the first progress message of a download that leaves the
// gauge plainly under way. The worker is held at its next wait meanwhile;
// what it posts before getting there waits too, so the picture shows the
// progress that set it off.
class ShootInDownload : public QObject {
 public:
  ShootInDownload(TFrm_monitor& monitor, HoldingClock& clock, std::function<void()> shoot)
      : monitor_(monitor), clock_(clock), shoot_(std::move(shoot)) {
    monitor.installEventFilter(this);
  }
  ~ShootInDownload() override { monitor_.removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != &monitor_ || e->type() != PostedMessage::eventType()) return false;
    const auto& m = static_cast<const PostedMessage&>(*e);
    // While the pictures are taken, every posted message to the monitor is queued and swallowed,
    // to be posted again afterwards.
    if (holding_) {
      later_.append({m.message, m.wParam, m.lParam});
      return true;
    }
    // Only a progress message valued from kGaugeForPicture to 99, with lParam other than 2,
    // qualifies; after the first shot, nothing more is caught.
    if (done_ || m.message != msg::TransferProgress || m.wParam < kGaugeForPicture || m.wParam >= 100 || m.lParam == 2)
      return false;
    done_ = true;
    holding_ = true;
    // Set before the monitor handles the message, so the worker stops at its next wait on the
    // clock.
    clock_.held = true;
    // Taken off around sendEvent: with holding_ set, the filter would otherwise queue the message
    // itself and the monitor would never handle it.
    monitor_.removeEventFilter(this);
    QCoreApplication::sendEvent(&monitor_, e);
    monitor_.installEventFilter(this);
    shoot_();
    holding_ = false;
    clock_.held = false;
    // std::exchange empties the queue before the reposting, and the messages go back in their
    // arrival order.
    for (const Later& l : std::exchange(later_, {})) postMessage(&monitor_, l.message, l.wParam, l.lParam);
    return true;
  }
  bool done() const { return done_; }

 private:
  struct Later {
    int message;
    std::int64_t wParam;
    std::int64_t lParam;
  };
  TFrm_monitor& monitor_;
  HoldingClock& clock_;
  std::function<void()> shoot_;
  bool done_ = false;
  bool holding_ = false;
  QList<Later> later_;
};

}  // namespace

void pictureMonitor(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  store::TDataModule1& dm = *session.dataModule;
  HoldingClock clock;
  // The caller's clock and ports come back whatever they were.
  struct Installed {
    // Initialised before the constructor body runs, so it holds the clock from before the install.
    Clock* previous = &Clock::current();
    explicit Installed(Clock* clock) { Clock::install(clock); }
    ~Installed() {
      Clock::install(previous);
      kwzlink::ControllerLink::instance().ports.setFactory({});
    }
  } installed(&clock);

  std::vector<std::unique_ptr<sim::Line>> lines;
  lines.push_back(std::make_unique<sim::Line>(QStringLiteral("COM1")));
  lines.push_back(std::make_unique<sim::Line>(QStringLiteral("COM2")));
  // One simulated controller per line and address; a second call for the same pair returns the
  // existing one. A new one uses the block protocol and a running clock set to the virtual now.
  // lines.at throws for a port other than 1 or 2.
  auto simulated = [&](int port, int address, const QString& type) -> sim::Controller& {
    sim::Line& line = *lines.at(static_cast<std::size_t>(port - 1));
    if (sim::Controller* c = line.find(address)) return *c;
    sim::ControllerConfig config;
    config.address = address;
    config.type = type;
    config.protocol = sim::Protocol::Block;
    sim::Controller& c = line.add(config);
    c.updateState([&](sim::ControllerState& s) {
      s.clock = sim::SimClock::fromDateTime(clock.now());
      s.clockRunning = true;
    });
    return c;
  };

  // The chambers, their programs started an hour's part apart.
  std::vector<std::pair<int, sim::Controller*>> started;
  sim::Controller* downloadChamber = nullptr;
  int downloadId = 0;
  for (const Chamber& ch : kChambers) {
    const QString model = QString::fromUtf8(ch.model);
    // tdz6000 is written as its bare model word; every other model gets "TYP: " before it.
    const QString typeText = model == QLatin1String("tdz6000") ? model : QStringLiteral("TYP: ") + model;
    const int id = pictureController(dm, QString::fromUtf8(ch.name), ch.port, ch.address, typeText);
    addName(dm, QString::fromLatin1(ch.product), QString::fromUtf8(ch.productName));
    sim::Controller& c = simulated(ch.port, ch.address, typeText);
    c.updateState([&](sim::ControllerState& s) {
      // Copies the chamber's relay string up to its terminating zero.
      for (int i = 0; ch.relays[i]; ++i) s.relays[static_cast<std::size_t>(i)] = ch.relays[i] == '1';
      s.stepIndex = ch.step;
      s.productId = QString::fromLatin1(ch.product);
      if (model == QLatin1String("tdz6000")) s.smoke = 118.0;
      if (model == QLatin1String("pfb862")) s.delta = 12.5;
    });
    if (*ch.program) {
      sim::RecorderSettings settings;
      // A program text that fails to parse leaves the recorder without programs, but the chamber
      // is still started.
      if (const auto program = sim::parseProgram(QString::fromLatin1(ch.program), nullptr))
        settings.programs = {*program};
      c.setRecorder(settings);
      started.push_back({ch.startMinute, &c});
    }
    if (QLatin1String(ch.name) == QLatin1String(kDownloadChamber)) {
      downloadChamber = &c;
      downloadId = id;
    }
  }
  // Its id is not kept here; it is read back with the others below.
  pictureController(dm, QString::fromUtf8(kUnreachable), kUnreachablePort, 1, QStringLiteral("TYP: pvx372"));
  // The controllers the table had before: idle chambers on their lines.
  QList<int> ids;
  store::Dataset& table = *dm.Tab_logger;
  for (table.first(); !table.eof(); table.next()) ids.append(table.asInt(QStringLiteral("Id_numer")));
  for (const int id : ids) {
    const auto record = store::readControllerRecord(dm.database(), id);
    // Earlier controllers on ports 1 and 2 are simulated as idle; those on other ports get no
    // line.
    if (record && (record->port == 1 || record->port == 2)) simulated(record->port, record->address, record->typeText);
  }
  // Nine steps of five virtual minutes (minutes 0 to 40), each chamber starting at its
  // startMinute. The plant has run 45 minutes before the monitor opens.
  for (int minute = 0; minute <= 40; minute += 5) {
    for (const auto& [at, c] : started)
      if (at == minute) c->process(QStringLiteral("start"));
    clock.sleepMs(5 * kMinute);
  }

  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  // Port numbers 1 and 2 open a simulated port on their line; any other number gives no port.
  link.ports.setFactory([&lines](int number) -> std::unique_ptr<platform::SerialPort> {
    if (number < 1 || number > static_cast<int>(lines.size())) return nullptr;
    return std::make_unique<sim::SimPort>(*lines.at(static_cast<std::size_t>(number - 1)));
  });

  TFrm_monitor monitor(session);
  monitor.prepare();
  // With its own timer stopped, polls happen only through tick, in step with the virtual clock.
  if (auto* timer = monitor.findChild<QTimer*>(QStringLiteral("Timer1"))) timer->stop();
  monitor.show();
  // One poll: advance virtual time by the poll interval, fire the timer handler, then wait,
  // bounded in real time, until the monitor is idle.
  auto tick = [&] {
    clock.sleepMs(TFrm_monitor::kPollMs);
    monitor.Timer1Timer();
    pumpUntil([&] { return !monitor.busy(); });
  };
  // Two rounds: the first also fetches each buffer's backlog.
  const int controllers = static_cast<int>(ids.size());
  // E.g. for a table empty at the start: 6 chambers plus the unreachable one give 7 ids, so 14
  // ticks.
  for (int i = 0; i < 2 * controllers; ++i) tick();
  shoot(&monitor, QStringLiteral("20-monitor"));

  TFrm_Detal& detail = monitor.detail();
  auto showDetail = [&](const char* name, const QString& picture) {
    int slot = 0;
    // The first slot, from 1, whose name matches; a name with no slot leaves 0 and takes no
    // picture.
    for (int s = 1; s <= MonitorSlots::kSlots && !slot; ++s)
      if (monitor.monitorSlots().at(s).name == QString::fromUtf8(name)) slot = s;
    if (!slot) return;
    detail.prepare(slot);
    detail.show();
    // Polls alternate with the detailed chamber, as while the view is open.
    for (int i = 0; i < 4; ++i) tick();
    shoot(&detail, picture);
    detail.close();
  };
  showDetail("Wędzarnia 1", QStringLiteral("21-monitor-szczegoly-wedzarnia"));
  showDetail("Wędzarnia TDZ", QStringLiteral("22-monitor-szczegoly-tdz6000"));

  // A process of the download's chamber ends: its next poll starts the
  // download, pictured in the box and in the detail view opened on it.
  if (downloadChamber && downloadId) {
    // Started, left to run 15 virtual minutes, then ended, so the download chamber has a finished
    // process when it is next polled.
    downloadChamber->process(QStringLiteral("start"));
    clock.sleepMs(15 * kMinute);
    downloadChamber->process(QStringLiteral("end"));
    const int slot = monitor.monitorSlots().slotOfId(downloadId);
    detail.prepare(slot);
    detail.show();
    // Both pictures are taken within one hold. The filter lives to the end of this block, where
    // its destructor takes it off the monitor.
    const ShootInDownload shot(monitor, clock, [&] {
      monitor.raise();
      shoot(&monitor, QStringLiteral("23-monitor-odczyt-rejestracji"));
      detail.raise();
      shoot(&detail, QStringLiteral("24-monitor-szczegoly-odczyt"));
    });
    // Polling stops once the shot is taken, or after two rounds when no qualifying progress
    // arrives.
    for (int i = 0; i < 2 * controllers && !shot.done(); ++i) tick();
    detail.close();
  }
  // Only hidden: the monitor goes out of scope at return, before the clock and ports are restored.
  monitor.hide();
}

}  // namespace controllers::shots
