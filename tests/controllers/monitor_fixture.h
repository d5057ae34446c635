#pragma once

// The monitor over the data module and the two simulated lines of the
// controllers' fixture, polled tick by tick in virtual time (its own timer
// stopped), with the download commands registered as the program does.
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <memory>

#include "controllers/tfrm_monitor.h"
#include "controllers/tfrm_procodczyt.h"
#include "shell/session.h"
#include "store/download/downloadcommands.h"
#include "store/module/onlineregistration.h"
#include "tests/controllers/controllersfixture.h"

namespace controllers_testing {

class MonitorTest : public ControllersTest {
 protected:
  MonitorTest() {
    session.startupDirectory = dir_.path(QStringLiteral("praca"));
    QDir().mkpath(session.startupDirectory);
    session.dataModule = &dm();
    controllers::registerDownloads(session);
  }
  ~MonitorTest() override {
    monitor.reset();
    store::unregisterDownloadCommands();
  }

  struct Chamber {
    int id = 0;
    sim::Controller* sim = nullptr;  // null when the controller's port has no line
  };

  // A controller stored as the settings window leaves it (block protocol,
  // 9600 Bd) and, when its port is COM1 or COM2, simulated at its address.
  Chamber addChamber(const QString& name, int port, int address, const QString& type,
                     store::OnlineRegistration online = {}) {
    auto& t = *dm().Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), name);
    t.setValue(QStringLiteral("Com"), port);
    t.setValue(QStringLiteral("Adres485"), address);
    t.setValue(QStringLiteral("Vtrans"), 9600);
    t.setValue(QStringLiteral("PROTOKOL"), 1);
    t.setValue(QStringLiteral("KasujBufor"), true);
    t.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: ") + type);
    t.setValue(QStringLiteral("Opcja1"), 0);
    t.setValue(QStringLiteral("Link_1"), store::packLink1(online));
    t.post();
    Chamber c;
    c.id = t.asInt(QStringLiteral("Id_numer"));
    if (port == 1 || port == 2) c.sim = &addSimulated(port == 1 ? com1 : com2, address, type, sim::Protocol::Block);
    return c;
  }

  // The monitor as the first opening leaves it, its own timer stopped.
  controllers::TFrm_monitor& openMonitor() {
    if (!monitor) monitor = std::make_unique<controllers::TFrm_monitor>(session);
    monitor->prepare();
    monitor->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    return *monitor;
  }

  // Closed as the operator can while nothing hangs: the request, the ten
  // seconds, the second request.
  void closeMonitor() {
    monitor->requestClose();
    monitor->TimerZwisnalTimer();
    monitor->requestClose();
    EXPECT_FALSE(monitor->showing());
  }

  // One tick and whatever it started, to its end.
  bool poll() {
    monitor->Timer1Timer();
    return pumpUntil([this] { return !monitor->busy(); });
  }

  int slotOf(int id) const { return monitor->monitorSlots().slotOfId(id); }

  template <class T>
  T* control(const QString& name) {
    T* c = monitor->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  QString text(const QString& name) { return control<QLabel>(name)->text(); }

  int count(const QString& sql, const QVariantList& binds = {}) { return dm().database().scalar(sql, binds).toInt(); }

  shell::Session session;
  std::unique_ptr<controllers::TFrm_monitor> monitor;
};

}  // namespace controllers_testing
