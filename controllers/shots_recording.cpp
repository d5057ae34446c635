/*
 * Helpers shared by the controller pictures: one has a simulated controller record a single
 * process in virtual time, and the others find or add a controller row in the logger table by
 * name.
 */
#include "controllers/shots_recording.h"

#include "sim/controller.h"
#include "sim/program.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace controllers::shots {

void recordPictureProcess(sim::Controller& controller, Clock& clock) {
  // Length of the recorded process: 40 × 60,000 = 2,400,000 ms, slept on the given clock.
  constexpr std::int64_t kProcessMs = 40 * 60'000;
  controller.updateState([&](sim::ControllerState& s) {
    s.clock = sim::SimClock::fromDateTime(clock.now());
    s.clockRunning = true;
  });
  sim::RecorderSettings settings;
  // If the program text does not parse, the recorder gets no programs, yet the start and end below
  // are still sent.
  if (const auto program = sim::parseProgram(QStringLiteral("4:30/60/40/50;45/80/72/30/2@12345678"), nullptr))
    settings.programs = {*program};
  controller.setRecorder(settings);
  // The start and end around the sleep make the recorded process span the 40 minutes of the clock.
  controller.process(QStringLiteral("start 4"));
  clock.sleepMs(kProcessMs);
  controller.process(QStringLiteral("end"));
}

int pictureController(store::TDataModule1& dm, const QString& name, int port, int address, const QString& typeText) {
  store::Dataset& t = *dm.Tab_logger;
  if (!t.active()) t.open();
  // A row with this name is returned as found; its port, address and type are not updated.
  if (t.locate({QStringLiteral("NazwaSterow")}, {name})) return t.asInt(QStringLiteral("Id_numer"));
  t.append();
  t.setValue(QStringLiteral("NazwaSterow"), name);
  t.setValue(QStringLiteral("Com"), port);
  t.setValue(QStringLiteral("Adres485"), address);
  t.setValue(QStringLiteral("Vtrans"), 9600);
  t.setValue(QStringLiteral("KasujBufor"), true);
  t.setValue(QStringLiteral("TypSterow"), typeText);
  t.setValue(QStringLiteral("PROTOKOL"), 1);
  t.post();
  return t.asInt(QStringLiteral("Id_numer"));
}

int pictureSmokehouse(store::TDataModule1& dm, const QString& name, int port, int address) {
  return pictureController(dm, name, port, address, QStringLiteral("TYP: pvx5300"));
}

}  // namespace controllers::shots
