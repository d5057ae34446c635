#pragma once

#include "common/clock.h"

#include <QString>

namespace sim {
class Controller;
}
namespace store {
class TDataModule1;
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

// A controller of the pictures (block protocol, 9600 Bd, its buffer
// cleared), stored under `name` on COM `port` at `address` with the type
// text `typeText`; added when the table lacks it. Returns its Id_numer.
int pictureController(store::TDataModule1& dm, const QString& name, int port, int address, const QString& typeText);

// The pvx5300 the pictures talk to.
int pictureSmokehouse(store::TDataModule1& dm, const QString& name, int port, int address);

}  // namespace controllers::shots
