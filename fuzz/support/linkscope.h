#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "common/clock.h"
#include "fuzz/support/fuzzport.h"
#include "link/controllerlink.h"

// One input's link: the process-wide ControllerLink back at its start-up
// state with the settings the fuzzer picks, virtual time, and every port
// the link makes (the alternative one too) a FuzzPort on the same answers.
namespace fuzzing {

class LinkScope {
 public:
  LinkScope(FuzzedDataProvider& fdp, AnswerPlan plan);
  ~LinkScope();
  LinkScope(const LinkScope&) = delete;
  LinkScope& operator=(const LinkScope&) = delete;

  // The primary port, opened.
  FuzzPort& port() { return *port_; }
  kwzlink::ControllerLink& link;

 private:
  FuzzedDataProvider& fdp_;
  AnswerPlan plan_;
  TestClock clock_;
  std::unique_ptr<FuzzPort> port_;
};

}  // namespace fuzzing
