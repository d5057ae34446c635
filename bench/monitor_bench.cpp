// The monitor on a plant PC: one page of sixteen running chambers redrawn
// (every box's texts set and the window rendered) against the 1000 ms the
// monitor waits between polls, and one poll of a controller over a
// simulated line that takes 11 bit times per byte at 9600 bit/s, next to
// that line time plus the monitor's prescribed 200 ms pause before every
// start: what the monitor adds beyond them is over_ms_per_exchange.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "bench/linemeasure.h"
#include "controllers/tfrm_monitor.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "sim/line.h"
#include "store/module/datamodule1.h"

namespace {

struct Station {
  QTemporaryDir dir;
  std::unique_ptr<store::TDataModule1> dm;
  shell::Session session;
  std::unique_ptr<controllers::TFrm_monitor> monitor;

  explicit Station(int controllers) {
    store::DataModuleOptions o;
    o.directory = dir.path();
    o.askAdministratorPassword = false;
    dm = std::make_unique<store::TDataModule1>(o);
    session.dataModule = dm.get();
    session.startupDirectory = dir.path();
    auto& t = *dm->Tab_logger;
    for (int c = 1; c <= controllers; ++c) {
      t.append();
      t.setValue(QStringLiteral("NazwaSterow"),
                 QStringLiteral("Komora wędzarnicza %1").arg(c, 2, 10, QLatin1Char('0')));
      t.setValue(QStringLiteral("Com"), 1);
      t.setValue(QStringLiteral("Adres485"), c);
      t.setValue(QStringLiteral("PROTOKOL"), 1);
      t.post();
    }
    monitor = std::make_unique<controllers::TFrm_monitor>(session);
    monitor->resize(1024, 768);
    monitor->prepare();
    monitor->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
  }
};

void BM_PageRedraw(benchmark::State& state) {
  Station station(16);
  auto& stored = station.monitor->monitorSlots();
  for (int s = 1; s <= 16; ++s) {
    kwzlink::CurrentStateRecord& r = stored.at(s).stored;
    r.result = 0;
    r.typeText = QStringLiteral("TYP: pvx5300");
    r.running = true;
    r.program = s;
    r.cycle = 3;
    r.productId = QStringLiteral("1234567%1").arg(s % 10);
  }
  double totalMs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    station.monitor->changePage(0);
    const QPixmap picture = station.monitor->grab();
    benchmark::DoNotOptimize(picture.cacheKey());
    totalMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
  }
  const double perPage = totalMs / static_cast<double>(state.iterations());
  state.counters["ms_per_page"] = perPage;
  state.counters["share_of_poll_interval"] = perPage / controllers::TFrm_monitor::kPollMs;
}

void BM_Poll(benchmark::State& state) {
  Station station(1);
  sim::Line line;
  sim::ControllerConfig config;
  config.address = 1;
  config.type = QStringLiteral("pvx5300");
  config.protocol = sim::Protocol::Block;
  line.add(config);
  controllers::TFrm_monitor& monitor = *station.monitor;
  auto poll = [&monitor](platform::SerialPort&) -> kwzlink::ResultCode {
    monitor.Timer1Timer();
    while (monitor.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return monitor.monitorSlots().at(1).stored.result;
  };
  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  link.identityCache.clear();
  // The first poll identifies the controller; the measured ones only read.
  bench::measureOverLine(state, line, 1, controllers::TFrm_monitor::kStartPauseMs, poll, poll);
}

}  // namespace

BENCHMARK(BM_PageRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Poll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
