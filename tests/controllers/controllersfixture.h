#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include "link/controllerlink.h"
#include "platform/serialport.h"
#include "sim/controller.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "store/module/datamodule1.h"
#include "tests/store/storefixture.h"

namespace controllers_testing {

// A data module on a fresh directory (virtual time, scripted boxes) and two
// simulated lines as the link's ports COM 1 and COM 2; every other port
// number does not exist.
class ControllersTest : public store_testing::ModuleTest {
 protected:
  ControllersTest() {
    resetLink();
    link.ports.setFactory([this](int number) -> std::unique_ptr<platform::SerialPort> {
      if (number == 1) return std::make_unique<sim::SimPort>(com1);
      if (number == 2) return std::make_unique<sim::SimPort>(com2);
      return nullptr;
    });
    open();
  }
  ~ControllersTest() override {
    link.ports.setFactory({});
    resetLink();
  }

  void resetLink() {
    link.InterruptRequest = false;
    link.TypeText.clear();
    link.Current = {};
    link.identityCache.clear();
    for (int n = 1; n <= 8; ++n) link.ports.setRs485Mode(n, false);
  }

  sim::Controller& addSimulated(sim::Line& line, int address, const QString& type, sim::Protocol protocol) {
    sim::ControllerConfig config;
    config.address = address;
    config.type = type;
    config.protocol = protocol;
    return line.add(config);
  }

  // A stored controller as the settings window leaves it.
  int storeController(const QString& name, int port, int address, int protocol = 1) {
    auto& t = *dm().Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), name);
    t.setValue(QStringLiteral("Com"), port);
    t.setValue(QStringLiteral("Adres485"), address);
    t.setValue(QStringLiteral("PROTOKOL"), protocol);
    t.post();
    return t.asInt(QStringLiteral("Id_numer"));
  }

  // One field of the stored record, read past the table's cursor.
  QVariant stored(int id, const QString& field) {
    return dm().database().scalar(QStringLiteral("SELECT \"%1\" FROM \"logger\" WHERE \"Id_numer\" = ?").arg(field),
                                  {id});
  }

  // Runs the event loop until `done` (bounded in real time: the exchange
  // itself runs in virtual time).
  template <class Done>
  static bool pumpUntil(Done done) {
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done();
  }

  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  sim::Line com1{QStringLiteral("COM1")};
  sim::Line com2{QStringLiteral("COM2")};
};

}  // namespace controllers_testing
