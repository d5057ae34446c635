// Wall time of an identification plus a current-state read, as command 102
// runs them, over a simulated line that takes 11 bit times per byte at
// 9600 bit/s, next to the bare line time of the bytes that crossed the line
// plus the waits the exchange prescribes (the settle delay before the
// identification) and the controller's own pauses. over_ms_per_exchange is
// what the link itself adds to each exchange; the ratio alone hides it
// behind the settle delay.
#include <benchmark/benchmark.h>

#include "bench/linemeasure.h"
#include "link/controllerlink.h"
#include "link/transactions.h"
#include "sim/line.h"

namespace {

using namespace kwzlink;

void identifyAndRead(benchmark::State& state, const QString& type, sim::Protocol protocol) {
  sim::Line line;
  sim::ControllerConfig config;
  config.address = 1;
  config.type = type;
  config.protocol = protocol;
  config.speed = 9600;
  line.add(config);
  ControllerLink& link = ControllerLink::instance();
  // The settle delay before the identification is the one prescribed wait.
  bench::measureOverLine(state, line, protocol == sim::Protocol::Memory ? 0 : 1, link.SettleDelay,
                         [&](platform::SerialPort& port) {
                           ResultCode r = IdentifyController(nullptr, port, 1, 1, 9600);
                           if (r == rc::Ok) r = ReadCurrentState(port, 1, 9600, link.CurrentState);
                           return r;
                         });
}

void BM_Protocol0(benchmark::State& s) { identifyAndRead(s, QStringLiteral("pvx5300"), sim::Protocol::Memory); }
void BM_Protocol1(benchmark::State& s) { identifyAndRead(s, QStringLiteral("pvx5300"), sim::Protocol::Block); }
void BM_Tdz6000(benchmark::State& s) { identifyAndRead(s, QStringLiteral("tdz6000"), sim::Protocol::Block); }

BENCHMARK(BM_Protocol0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Protocol1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Tdz6000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
