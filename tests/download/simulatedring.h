#pragma once

// The registration memory of a simulated pvx372 that runs one program after
// another (interval one minute, never cleared), taken after each of the
// given spans of hours: the later images hold much of the earlier ones, and
// after about 100 hours the ring has wrapped and is full (some 6000
// samples). Shared by the import tests and the import benchmark.
#include <QByteArray>
#include <QList>

#include "common/clock.h"
#include "sim/controller.h"
#include "sim/program.h"

namespace download_testing {

inline QList<QByteArray> simulatedRingImages(const QList<int>& hoursEach) {
  const DateTime start = DateTime::fromParts(2026, 5, 4, 6, 0).value();
  TestClock clock(start);
  ScopedClock use(&clock);
  sim::Controller c(sim::controllerConfig(1, QStringLiteral("pvx372"), sim::Protocol::Memory));
  c.updateState([&](sim::ControllerState& s) {
    s.clock = sim::SimClock::fromDateTime(start);
    s.clockRunning = true;
  });
  sim::RecorderSettings settings;
  settings.programs = {
      *sim::parseProgram(QStringLiteral("3:240/70/50/40;300/82/72/20/2;200/76/72/0/3@40400001"), nullptr)};
  settings.repeat = true;
  settings.gapMinutes = 10;
  c.setRecorder(settings);
  c.process(QStringLiteral("start"));
  QList<QByteArray> images;
  for (int hours : hoursEach) {
    clock.advance(std::int64_t{hours} * 3'600'000);
    images.append(c.registrationImage());
  }
  return images;
}

}  // namespace download_testing
