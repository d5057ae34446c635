/*
 * Sets up a simulated line on link port 1 for each test, with the link reset to its start-up state
 * before and after the test. Every port the link asks for under number 1 is a new SimPort,
 * recorded in creation order. The clock hook lets a test raise the link's interrupt request once
 * virtual time passes a chosen point.
 */
#include "tests/link/linkfixture.h"

namespace linktest {

void resetLink(kwzlink::ControllerLink& link) {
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

LinkFixture::LinkFixture() {
  resetLink(link);
  link.ports.setFactory([this](int number) -> std::unique_ptr<platform::SerialPort> {
    // Any other port number gets no port at all.
    if (number != 1) return nullptr;
    auto p = std::make_unique<sim::SimPort>(line);
    // The link owns the port; made_ keeps only a pointer so tests can inspect it later.
    made_.push_back(p.get());
    return p;
  });
}

LinkFixture::~LinkFixture() {
  // The factory lambda captures this, so it is dropped before the fixture goes away.
  link.ports.setFactory({});
  resetLink(link);
}

sim::Controller& LinkFixture::addController(int address, const QString& type, sim::Protocol protocol, int speed) {
  sim::ControllerConfig config;
  config.address = address;
  config.type = type;
  config.protocol = protocol;
  config.speed = speed;
  return line.add(config);
}

platform::SerialPort& LinkFixture::port() {
  platform::SerialPort* p = link.ports.primary(1);
  EXPECT_NE(p, nullptr);
  if (!p->isOpen()) {
    EXPECT_EQ(p->open(), platform::PortError::None);
  }
  return *p;
}

void LinkFixture::interruptAfter(std::int64_t atMs) {
  const std::int64_t at = clock.tickMs() + atMs;
  clock.onSleep = [this, at](std::int64_t tick) {
    // Runs after every sleep; once the tick reaches the target, each later sleep sets the request
    // again.
    if (tick >= at) link.InterruptRequest = true;
  };
}

}  // namespace linktest
