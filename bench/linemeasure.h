#pragma once

// Runs a transaction over a simulated line that takes 11 bit times per byte
// at 9600 bit/s and reports its wall time next to the bare line time of the
// bytes that crossed the line plus the waits the transaction prescribes.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <functional>

#include "link/controllerlink.h"
#include "platform/tracedport.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "sim/wire.h"

namespace bench {

// `line` carries the controller; `transaction` runs one measured pass on
// the primary port 1 and returns its result code.
inline void measureOverLine(benchmark::State& state, sim::Line& line, int protocol, double prescribedWaitsMs,
                            const std::function<kwzlink::ResultCode(platform::SerialPort&)>& transaction) {
  using namespace kwzlink;
  line.setLineSpeedEmulation(true);
  ControllerLink& link = ControllerLink::instance();
  platform::TracedPort* traced = nullptr;
  link.ports.setFactory([&](int) -> std::unique_ptr<platform::SerialPort> {
    auto port = std::make_unique<platform::TracedPort>(std::make_unique<sim::SimPort>(line));
    traced = port.get();
    return port;
  });
  platform::SerialPort& port = *link.ports.primary(1);
  port.open();
  link.protocol = protocol;

  double wallMs = 0, lineMs = 0;
  for (auto _ : state) {
    const std::int64_t before = traced->bytesWritten() + traced->bytesRead();
    QElapsedTimer timer;
    timer.start();
    const ResultCode r = transaction(port);
    const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (r != rc::Ok) {
      state.SkipWithError("the simulated controller did not answer");
      break;
    }
    const std::int64_t bytes = traced->bytesWritten() + traced->bytesRead() - before;
    wallMs += wall;
    lineMs += static_cast<double>(bytes) * sim::byteTimeUs(9600) / 1000.0 + prescribedWaitsMs;
    state.SetIterationTime(wall / 1000.0);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wallMs / n;
  state.counters["line_ms"] = lineMs / n;
  state.counters["ratio"] = lineMs > 0 ? wallMs / lineMs : 0;
  link.ports.setFactory({});
}

}  // namespace bench
