#pragma once

#include "common/clock.h"

namespace sim {
class Controller;
}

namespace controllers::shots {

// Installs a clock for a scope and gives the caller's back at its end,
// whatever clock that was.
class ClockSwap {
 public:
  explicit ClockSwap(Clock* clock) { Clock::install(clock); }
  ~ClockSwap() { Clock::install(previous_); }
  ClockSwap(const ClockSwap&) = delete;
  ClockSwap& operator=(const ClockSwap&) = delete;

 private:
  Clock* previous_ = &Clock::current();
};

// Sets the simulated controller's clock running at `clock`'s time and has
// it record one whole process of the pictures' program (40 minutes of
// `clock`, which must be virtual), so its registration memory holds it.
void recordPictureProcess(sim::Controller& controller, Clock& clock);

}  // namespace controllers::shots
