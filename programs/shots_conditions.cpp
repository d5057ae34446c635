/*
 * Takes the cycle-condition screenshots. It stores a chamber and a cooked-ham condition set, binds
 * the set to the chamber, and answers every dialog Yes while the HoldingClock is installed. A
 * simulated pvx5300 on COM2 answers the link, so the editor, the conditions page and a comparison
 * after a send can be shot in turn. The port factory is cleared at the end.
 */
#include "programs/shots_conditions.h"

#include <QListWidget>
#include <QTabWidget>

#include "common/dialogs.h"
#include "controllers/shots_holdingclock.h"
#include "controllers/shots_recording.h"
#include "link/controllerlink.h"
#include "programs/programtypes.h"
#include "programs/shots_programs.h"
#include "programs/tform_porownaj_programy.h"
#include "programs/tform_prog_warunki.h"
#include "programs/tform_programy_kojarz.h"
#include "shell/session.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "store/module/conditionstore.h"
#include "store/module/datamodule1.h"

namespace programs::shots {

namespace {

const QString kType = QStringLiteral("typ: pvx5300");
const QString kControllerName = QStringLiteral("Wędzarnia 3 - szynki");
const QString kSetName = QStringLiteral("Szynka gotowana");
constexpr int kPort = 2;
constexpr int kAddress = 3;

// Cooked ham: drying with the fans, smoking with the smoke generator,
// cooking with steam, showering, cooling.
struct PictureCycle {
  // The stored end condition, i.e. its position in endConditionList.
  int condition;
  std::int32_t relays;
};
// One entry per cycle in cycle order, starting at cycle 1. storeSet writes nothing for the cycles
// after the sixth.
constexpr PictureCycle kCycles[] = {
    {4, 0x000013}, {4, 0x000033}, {5, 0x0000F3}, {8, 0x000703}, {0, 0x001801}, {13, 0x002001},
};

// Reuses a set of the same name and type, so repeated runs add no duplicate. Otherwise it appends
// and posts a new row and returns that row's ID_Sterownika.
int storeSet(store::TDataModule1& dm) {
  store::ConditionStore sets(dm);
  if (const auto id = sets.findSet(kSetName, kType)) return *id;
  store::Dataset& t = *dm.Tab_prog_Warunki;
  if (!t.active()) t.open();
  t.append();
  t.setValue(QStringLiteral("Nazwa_warunku"), kSetName);
  t.setValue(QStringLiteral("Typ_sterownika"), kType);
  int cycle = 1;
  for (const PictureCycle& c : kCycles) {
    // The field names carry the two-digit cycle number, e.g. cycle 3 writes Warunek_C03 and
    // Przekazniki_C03.
    t.setValue(QString::asprintf("Warunek_C%2.2d", cycle), c.condition);
    t.setValue(QString::asprintf("Przekazniki_C%2.2d", cycle), c.relays);
    ++cycle;
  }
  t.post();
  // Read after post, from the row just posted.
  return t.asInt(QStringLiteral("ID_Sterownika"));
}

}  // namespace

void pictureConditionWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  store::TDataModule1& dm = *session.dataModule;
  controllers::shots::HoldingClock clock;
  const controllers::shots::ClockSwap installed(&clock);
  ScriptedDialogs dialogs;
  // Any question that is not scripted is answered Yes, so no modal dialog halts the run.
  dialogs.setFallback(Dialogs::Answer::Yes);
  ScopedDialogs scoped(&dialogs);

  const int controller = controllers::shots::pictureSmokehouse(dm, kControllerName, kPort, kAddress);
  const int set = storeSet(dm);
  // Binds the set to the chamber, so the conditions page lists them together.
  store::ConditionStore(dm).bind({controller}, set);

  sim::Line line(QStringLiteral("COM%1").arg(kPort));
  sim::Controller& simulated =
      line.add(sim::controllerConfig(kAddress, QStringLiteral("pvx5300"), sim::Protocol::Block));
  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  // Only port 2 opens the simulated line; any other port number gets nullptr.
  link.ports.setFactory([&line](int number) -> std::unique_ptr<platform::SerialPort> {
    if (number != kPort) return nullptr;
    return std::make_unique<sim::SimPort>(line);
  });

  // The editor on the smoking cycle of the set.
  CurrentControllerType::instance() = {kType, 1};
  {
    // The editor opens on the row located here.
    dm.Tab_prog_Warunki->locate({QStringLiteral("ID_Sterownika")}, {set});
    TForm_Prog_Warunki editor(dm);
    editor.setTypeIndex(1);
    editor.show();
    editor.selectPage(2);
    shoot(&editor, QStringLiteral("warunki-edytor"));
    // Drops any edit the editor began, so the stored set stays as storeSet wrote it.
    dm.Tab_prog_Warunki->cancel();
    editor.hide();
  }

  {
    TForm_Programy_Kojarz window(session);
    window.show();
    // Entry 0 of programTypes, the PVX - 5300, which matches kType.
    window.chooseType(0);
    window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    window.chooseSet(kSetName);
    const QStringList items = window.conditionControllerItems();
    for (int i = 0; i < items.size(); ++i)
      if (items[i].startsWith(kControllerName)) window.chooseConditionController(i);
    shoot(&window, QStringLiteral("warunki-przypisania"));

    // Sent, then changed at the chamber: the steam of cycle 3 and the end
    // of cycle 5.
    if (window.sendConditions()) waitIdle(window);
    // The values the simulation now holds; they are altered in place and written back.
    auto conditions = simulated.endConditions();
    auto relays = simulated.relayWords();
    relays[2] |= 0x000400;
    // Index 4 is cycle 5; its end condition becomes position 1.
    conditions[4] = 1;
    simulated.setConditions(conditions, relays);
    // The runner receives the comparison result window and shoots it while it is shown.
    window.setResultRunner([&](TForm_Porownaj_programy& result) {
      result.show();
      shoot(&result, QStringLiteral("warunki-porownanie"));
      result.hide();
    });
    if (window.compareConditions()) waitIdle(window);
    window.hide();
  }
  // An empty factory detaches the link from the simulated line before line is destroyed.
  link.ports.setFactory({});
}

}  // namespace programs::shots
