#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/clock.h"
#include "common/dialogs.h"
#include "link/controllerlink.h"
#include "link/resultcode.h"
#include "sim/fault.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "tests/link/qtprint.h"

namespace linktest {

// Virtual time, with a hook on every wait: tests use it to press
// "Przerwij" at a chosen moment of an exchange.
class HookClock final : public Clock {
 public:
  DateTime now() override { return inner_.now(); }
  std::int64_t tickMs() override { return inner_.tickMs(); }
  void sleepMs(std::int64_t ms) override {
    inner_.sleepMs(ms);
    if (onSleep) onSleep(inner_.tickMs());
  }
  std::function<void(std::int64_t tick)> onSleep;

 private:
  TestClock inner_;
};

// One fault and the result code it must give; `skip` answers pass untouched first.
struct FaultCase {
  sim::FaultKind kind;
  kwzlink::ResultCode expected;
  int skip = 0;
};

// A simulated line on port 1 of the link, virtual time and scripted dialogs.
// Every port the link makes (primary or alternative) is a SimPort on the line.
class LinkFixture : public ::testing::Test {
 protected:
  LinkFixture();
  ~LinkFixture() override;

  sim::Controller& addController(int address, const QString& type, sim::Protocol protocol, int speed = 9600);
  // Port 1 of the link, opened.
  platform::SerialPort& port();
  // The SimPorts the link made, in order (the primary port first).
  sim::SimPort& simPort(int i = 0) { return *made_.at(static_cast<std::size_t>(i)); }
  // The settings calls of the primary port, made and opened if need be.
  QStringList simPortCallsAfterOpen() {
    port();
    return simPort().calls();
  }
  int portsMade() const { return static_cast<int>(made_.size()); }
  std::span<std::uint8_t> buffer() { return link.sharedBuffer(); }
  QByteArray bufferBytes(int count) const {
    return QByteArray(reinterpret_cast<const char*>(link.SharedBuffer.data()), count);
  }
  // Runs the exchange once per case with that fault injected, letting the
  // line fall quiet (late answers included) before the next case.
  template <class Exchange, std::size_t N>
  void expectEachFault(sim::Controller& controller, const FaultCase (&cases)[N], Exchange exchange) {
    for (const auto& c : cases) {
      controller.clearFaults();
      controller.injectFault({c.kind, 1, c.skip});
      EXPECT_EQ(exchange(), c.expected) << sim::faultKindName(c.kind).toStdString();
      clock.sleepMs(25000);
      port().discardInput();
    }
  }
  // Sets InterruptRequest once virtual time reaches `atMs` from now.
  void interruptAfter(std::int64_t atMs);

  HookClock clock;
  ScopedClock scopedClock{&clock};
  ScriptedDialogs dialogs;
  ScopedDialogs scopedDialogs{&dialogs};
  sim::Line line{QStringLiteral("COM1")};
  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();

 private:
  std::vector<sim::SimPort*> made_;
};

// Puts the process-wide link back to its start-up state.
void resetLink(kwzlink::ControllerLink& link);

}  // namespace linktest
