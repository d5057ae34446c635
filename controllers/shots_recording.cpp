#include "controllers/shots_recording.h"

#include "sim/controller.h"
#include "sim/program.h"

namespace controllers::shots {

void recordPictureProcess(sim::Controller& controller, Clock& clock) {
  constexpr std::int64_t kProcessMs = 40 * 60'000;
  controller.updateState([&](sim::ControllerState& s) {
    s.clock = sim::SimClock::fromDateTime(clock.now());
    s.clockRunning = true;
  });
  sim::RecorderSettings settings;
  if (const auto program = sim::parseProgram(QStringLiteral("4:30/60/40/50;45/80/72/30/2@12345678"), nullptr))
    settings.programs = {*program};
  controller.setRecorder(settings);
  controller.process(QStringLiteral("start 4"));
  clock.sleepMs(kProcessMs);
  controller.process(QStringLiteral("end"));
}

}  // namespace controllers::shots
