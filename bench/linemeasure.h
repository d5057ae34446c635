#pragma once

// Runs a transaction over a simulated line that takes 11 bit times per byte
// at 9600 bit/s and reports its wall time next to the bare line time of the
// bytes that crossed the line plus the waits the transaction prescribes and
// the pauses the controllers themselves make before their answers, and what
// the link adds beyond that per exchange.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "link/controllerlink.h"
#include "platform/tracedport.h"
#include "sim/controller.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "sim/wire.h"

namespace bench {

// Requests the line's controllers have taken so far, per controller.
inline std::vector<qsizetype> requestCounts(sim::Line& line) {
  std::vector<qsizetype> counts;
  for (const sim::Controller* c : line.controllers()) counts.push_back(c->requests().size());
  return counts;
}

// The exchanges since `before` and the pauses the controllers made in them
// (their reply delay, and on a memory read the pause between the
// acknowledgement and the data). A memory write's data phase belongs to the
// exchange its frame opened.
struct ExchangesSince {
  int exchanges = 0;
  double controllerPausesMs = 0;
};

inline ExchangesSince exchangesSince(sim::Line& line, const std::vector<qsizetype>& before) {
  ExchangesSince out;
  const std::vector<sim::Controller*> controllers = line.controllers();
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    const QList<sim::Request> requests = controllers[i]->requests();
    const sim::ControllerConfig& config = controllers[i]->config();
    const qsizetype from = i < before.size() ? std::min(before[i], requests.size()) : 0;
    for (qsizetype r = from; r < requests.size(); ++r) {
      const sim::Request& request = requests[r];
      std::int64_t pauseUs = request.answered ? config.replyDelayUs : 0;
      if (request.framing == sim::Request::Framing::Memory && request.answered && request.code >= 10 &&
          request.code <= 12)
        pauseUs += config.dataDelayUs;
      if (request.framing != sim::Request::Framing::MemoryData) ++out.exchanges;
      out.controllerPausesMs += static_cast<double>(pauseUs) / 1000.0;
    }
  }
  return out;
}

// `line` carries the controller; `transaction` runs one measured pass on
// the primary port 1 and returns its result code. `warmUp`, when given, runs
// once on the port before the measured passes (an identification that the
// passes then rely on).
inline void measureOverLine(benchmark::State& state, sim::Line& line, int protocol, double prescribedWaitsMs,
                            const std::function<kwzlink::ResultCode(platform::SerialPort&)>& transaction,
                            const std::function<void(platform::SerialPort&)>& warmUp = {}) {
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
  if (warmUp) warmUp(port);

  double wallMs = 0, lineMs = 0;
  std::int64_t exchanges = 0;
  for (auto _ : state) {
    const std::int64_t before = traced->bytesWritten() + traced->bytesRead();
    const std::vector<qsizetype> requestsBefore = requestCounts(line);
    QElapsedTimer timer;
    timer.start();
    const ResultCode r = transaction(port);
    const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (r != rc::Ok) {
      state.SkipWithError("the simulated controller did not answer");
      break;
    }
    const std::int64_t bytes = traced->bytesWritten() + traced->bytesRead() - before;
    const ExchangesSince pass = exchangesSince(line, requestsBefore);
    wallMs += wall;
    lineMs += static_cast<double>(bytes) * sim::byteTimeUs(9600) / 1000.0 + prescribedWaitsMs + pass.controllerPausesMs;
    exchanges += pass.exchanges;
    state.SetIterationTime(wall / 1000.0);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["wall_ms"] = wallMs / n;
  state.counters["line_ms"] = lineMs / n;
  state.counters["ratio"] = lineMs > 0 ? wallMs / lineMs : 0;
  state.counters["exchanges"] = static_cast<double>(exchanges) / n;
  // What the link itself adds to every exchange: its own waiting and work.
  state.counters["over_ms_per_exchange"] = exchanges > 0 ? (wallMs - lineMs) / static_cast<double>(exchanges) : 0;
  link.ports.setFactory({});
}

}  // namespace bench
