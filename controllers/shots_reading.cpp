/*
 * Pictures the registration reading window during a download from a simulated controller. A
 * controller row is found or added, a simulated line is built from its record, and the link's port
 * factory is pointed at that line while the window runs. A HoldingClock replaces the caller's
 * clock for the whole function, so the simulated process is recorded in virtual time; ClockSwap
 * restores the previous clock on every return. The window is shot on opening, once a transfer
 * progress message reaches the threshold, and after it is prepared again. The factory is cleared
 * at the end.
 */
#include "controllers/shots_reading.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "common/clock.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/shots_holdingclock.h"
#include "controllers/shots_recording.h"
#include "controllers/tfrm_procodczyt.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "store/download/controllerrecord.h"
#include "store/module/datamodule1.h"

namespace controllers::shots {

namespace {

// Progress value, the wParam of msg::TransferProgress, at or above which the mid-reading picture
// is taken.
constexpr int kGaugeForPicture = 30;  // well into the reading

// Returns the Id_numer of the table's first row. When the table is empty, it first appends a
// pvx372 row with block protocol (PROTOKOL 1) on COM 1 at address 1. The dataset is opened first
// if it is not active.
int pictureController(store::TDataModule1& dm) {
  store::Dataset& t = *dm.Tab_logger;
  if (!t.active()) t.open();
  t.first();
  // An existing row is used as it stands, whatever its port, type or protocol; the simulation
  // below is built from its record.
  if (!t.eof()) return t.asInt(QStringLiteral("Id_numer"));
  t.append();
  t.setValue(QStringLiteral("NazwaSterow"), QStringLiteral("Wędzarnia 1"));
  t.setValue(QStringLiteral("Com"), 1);
  t.setValue(QStringLiteral("Adres485"), 1);
  t.setValue(QStringLiteral("Vtrans"), 9600);
  t.setValue(QStringLiteral("KasujBufor"), true);
  t.setValue(QStringLiteral("TypSterow"), QStringLiteral("TYP: pvx372"));
  t.setValue(QStringLiteral("PROTOKOL"), 1);
  t.post();
  return t.asInt(QStringLiteral("Id_numer"));
}

}  // namespace

void pictureReadingWindow(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  HoldingClock clock;
  // The caller's clock comes back whatever it was.
  const ClockSwap installed(&clock);
  const int id = pictureController(*session.dataModule);
  const auto record = store::readControllerRecord(session.dataModule->database(), id);
  // Without a record nothing is pictured, and the factory is never replaced.
  if (!record) return;

  sim::Line line(QStringLiteral("COM%1").arg(record->port));
  sim::ControllerConfig config;
  config.address = record->address;
  config.type = record->typeText;
  // PROTOKOL 0 selects the memory protocol; any other value selects the block protocol.
  config.protocol = record->protocol == 0 ? sim::Protocol::Memory : sim::Protocol::Block;
  config.speed = record->speed;
  sim::Controller& controller = line.add(config);
  // Fills the simulated controller's registration memory before any port is opened, so the reading
  // has a process to download.
  recordPictureProcess(controller, clock);

  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  const int portNumber = record->port;
  // Any port number other than the record's gets no port, so the window reaches only the simulated
  // line. The lambda holds line by reference, so the factory must be cleared before line goes out
  // of scope.
  link.ports.setFactory([&line, portNumber](int number) -> std::unique_ptr<platform::SerialPort> {
    if (number != portNumber) return nullptr;
    return std::make_unique<sim::SimPort>(line);
  });

  {
    // Scoped so the window is destroyed before the factory is cleared.
    TFrm_procOdczyt window(session);
    window.show();
    // The position passed to choose is the controller's index in listedControllers plus one: an id
    // at position 0 gives 1, and an id not listed gives -1 + 1 = 0.
    const int index = static_cast<int>(window.listedControllers().indexOf(id)) + 1;
    window.choose(index);
    shoot(&window, QStringLiteral("odczyt-rejestracji-otwarcie"));
    // Shot once the window has shown a progress far enough into the reading.
    const ShootOnMessage shot(
        window, clock,
        [](const PostedMessage& m) { return m.message == msg::TransferProgress && m.wParam >= kGaugeForPicture; },
        [&] { shoot(&window, QStringLiteral("odczyt-rejestracji")); });
    // When start fails there is no wait. Otherwise the loop ends on readingFinished or after 60 s,
    // and it is not entered at all if the reading is no longer busy.
    if (window.start()) {
      QEventLoop loop;
      QObject::connect(&window, &TFrm_procOdczyt::readingFinished, &loop, &QEventLoop::quit);
      QTimer::singleShot(60000, &loop, &QEventLoop::quit);
      if (window.busy()) loop.exec();
    }
    // Opened again after the reading, as the main window does.
    window.prepare();
    window.show();
    window.choose(index);
    shoot(&window, QStringLiteral("odczyt-rejestracji-drugie-otwarcie"));
  }
  link.ports.setFactory({});
}

}  // namespace controllers::shots
