// Wall time of an identification plus a current-state read, as command 102
// runs them, over a simulated line that takes 11 bit times per byte at
// 9600 bit/s, next to the bare line time of the bytes that crossed the line
// plus the waits the exchange prescribes (the settle delay before the
// identification). The ratio shows what the link itself adds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "link/controllerlink.h"
#include "link/transactions.h"
#include "platform/tracedport.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "sim/wire.h"

namespace {

using namespace kwzlink;

void identifyAndRead(benchmark::State& state, const QString& type, sim::Protocol protocol) {
  sim::Line line;
  line.setLineSpeedEmulation(true);
  sim::ControllerConfig config;
  config.address = 1;
  config.type = type;
  config.protocol = protocol;
  config.speed = 9600;
  line.add(config);

  ControllerLink& link = ControllerLink::instance();
  platform::TracedPort* traced = nullptr;
  link.ports.setFactory([&](int) -> std::unique_ptr<platform::SerialPort> {
    auto port = std::make_unique<platform::TracedPort>(std::make_unique<sim::SimPort>(line));
    traced = port.get();
    return port;
  });
  platform::SerialPort& port = *link.ports.primary(1);
  port.open();
  link.protocol = protocol == sim::Protocol::Memory ? 0 : 1;

  double wallMs = 0;
  double lineMs = 0;
  for (auto _ : state) {
    const std::int64_t before = traced->bytesWritten() + traced->bytesRead();
    QElapsedTimer timer;
    timer.start();
    ResultCode r = IdentifyController(nullptr, port, 1, 1, 9600);
    if (r == rc::Ok) r = ReadCurrentState(port, 1, 9600, link.CurrentState);
    const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (r != rc::Ok) {
      state.SkipWithError("the simulated controller did not answer");
      break;
    }
    const std::int64_t bytes = traced->bytesWritten() + traced->bytesRead() - before;
    const double line = static_cast<double>(bytes) * sim::byteTimeUs(9600) / 1000.0 + link.SettleDelay;
    wallMs += wall;
    lineMs += line;
    state.SetIterationTime(wall / 1000.0);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wallMs / n;
  state.counters["line_ms"] = lineMs / n;
  state.counters["ratio"] = lineMs > 0 ? wallMs / lineMs : 0;
  link.ports.setFactory({});
}

void BM_Protocol0(benchmark::State& s) { identifyAndRead(s, QStringLiteral("pvx5300"), sim::Protocol::Memory); }
void BM_Protocol1(benchmark::State& s) { identifyAndRead(s, QStringLiteral("pvx5300"), sim::Protocol::Block); }
void BM_Tdz6000(benchmark::State& s) { identifyAndRead(s, QStringLiteral("tdz6000"), sim::Protocol::Block); }

BENCHMARK(BM_Protocol0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Protocol1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tdz6000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
