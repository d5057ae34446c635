/*
 * Prepares and tears down the link for one fuzz input. The constructor silences output, installs
 * this scope's virtual clock, resets the shared ControllerLink, draws its settings from the
 * fuzzer, and points the port factory at FuzzPorts that share the same answer plan. The destructor
 * undoes those steps. Settings are drawn from the provider in sequence, so changing their order
 * changes what every saved input means.
 */
#include "fuzz/support/linkscope.h"

#include "fuzz/support/quiet.h"

namespace fuzzing {

namespace {

// Puts every setting a harness may touch back to fixed values, so one input's leftovers cannot
// steer the next.
void reset(kwzlink::ControllerLink& link) {
  using kwzlink::ControllerLink;
  link.InterruptRequest = false;
  link.ReplyUnit = ControllerLink::kDefaultReplyUnit;
  link.SettleDelay = ControllerLink::kDefaultSettleDelay;
  link.FlushDelay = ControllerLink::kDefaultFlushDelay;
  link.SharedBuffer.fill(0);
  link.protocol = 0;
  link.portNumber = 1;
  link.lineSpeed = 9600;
  link.alternativeDriver = false;
  link.tdzThawingMode = false;
  link.TypeText.clear();
  link.CurrentState = {};
  link.Current = {};
  link.identityCache.clear();
}

}  // namespace

LinkScope::LinkScope(FuzzedDataProvider& fdp, AnswerPlan plan)
    : link(kwzlink::ControllerLink::instance()), fdp_(fdp), plan_(std::move(plan)) {
  quietOnce();
  Clock::install(&clock_);
  reset(link);
  // Short reply units keep an input's virtual waits (and so its loops) short;
  // the default is among the choices.
  link.ReplyUnit = fdp_.PickValueInArray({1, 10, 100, kwzlink::ControllerLink::kDefaultReplyUnit});
  link.SettleDelay = fdp_.ConsumeIntegralInRange<int>(0, 500);
  link.FlushDelay = fdp_.ConsumeIntegralInRange<int>(0, 500);
  link.alternativeDriver = fdp_.ConsumeBool();
  link.tdzThawingMode = fdp_.ConsumeBool();
  link.portNumber = fdp_.ConsumeIntegralInRange<int>(0, 9);
  link.ports.setFactory([this](int) -> std::unique_ptr<platform::SerialPort> {
    // About one factory call in sixteen (a draw of 0 from 0..15) yields no port, which exercises
    // the link's missing-port path.
    if (fdp_.ConsumeIntegralInRange<int>(0, 15) == 0) return nullptr;  // no such port
    return std::make_unique<FuzzPort>(fdp_, plan_);
  });
  port_ = std::make_unique<FuzzPort>(fdp_, plan_);
  port_->open();
}

LinkScope::~LinkScope() {
  // The factory captures this scope, so it is cleared first and the link never calls back into a
  // destroyed scope.
  link.ports.setFactory({});
  reset(link);
  Clock::install(nullptr);
}

}  // namespace fuzzing
