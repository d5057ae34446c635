/*
 * Takes the program-window screenshots. Five smoking and cooking programs are stored for a pvx5300
 * chamber, and a simulated controller on COM2 answers the link at real line speed. The editor is
 * shot with and without its step-name list, then the management window before and during a send.
 * Last comes a comparison after one program was altered at the controller. waitIdle holds each
 * send or comparison until the window stops reporting busy.
 */
#include "programs/shots_programs.h"

#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/shots_holdingclock.h"
#include "controllers/shots_recording.h"
#include "link/controllerlink.h"
#include "link/programtransfer.h"
#include "programs/programtypes.h"
#include "programs/tform_porownaj_programy.h"
#include "programs/tform_program.h"
#include "programs/tform_programy_kojarz.h"
#include "shell/session.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "store/module/datamodule1.h"
#include "store/module/programstore.h"

namespace programs::shots {

namespace {

using controllers::shots::HoldingClock;
using kwzlink::ProgramStep;

const QString kType = QStringLiteral("typ: pvx5300");
const QString kControllerName = QStringLiteral("Wędzarnia 3 - szynki");
constexpr int kPort = 2;
constexpr int kAddress = 3;

// Reorders the arguments into ProgramStep's field order: hours, minutes, chamber, core and
// humidity, then the step-name number last.
ProgramStep step(int name, int hours, int minutes, int chamber, int core, int humidity) {
  return {static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes), chamber, core, humidity,
          static_cast<std::uint8_t>(name)};
}

// Each step is paired with its step number, counting from 1.
struct PictureProgram {
  const char* name;
  store::ProgramSteps steps;
};

// Smoking and cooking programs as a plant's technologist writes them.
const QList<PictureProgram>& picturePrograms() {
  static const QList<PictureProgram> all{
      {"Szynka wędzona",
       {{1, step(1, 0, 30, 45, 0, 0)},
        {2, step(2, 0, 40, 55, 0, 30)},
        {3, step(4, 1, 20, 65, 45, 40)},
        {4, step(5, 0, 50, 70, 55, 35)},
        {5, step(8, 2, 30, 78, 72, 95)},
        {6, step(11, 0, 30, 10, 0, 0)}}},
      {"Kiełbasa krakowska",
       {{1, step(2, 0, 25, 60, 0, 25)},
        {2, step(4, 1, 0, 70, 50, 35)},
        {3, step(9, 1, 10, 80, 70, 95)},
        {4, step(11, 0, 20, 12, 0, 0)}}},
      {"Boczek parzony", {{1, step(2, 0, 30, 55, 0, 30)}, {2, step(8, 3, 0, 76, 68, 95)}}},
      {"Polędwica sopocka",
       {{1, step(2, 0, 45, 50, 0, 30)}, {2, step(6, 2, 0, 62, 50, 45)}, {3, step(10, 1, 15, 90, 68, 20)}}},
      {"Kabanosy", {{1, step(3, 1, 30, 50, 0, 20)}, {2, step(4, 2, 30, 65, 0, 35)}}},
  };
  return all;
}

// Stores or finds the chamber record; pictureProgramWindows calls this only for that effect.
int pictureController(store::TDataModule1& dm) {
  return controllers::shots::pictureSmokehouse(dm, kControllerName, kPort, kAddress);
}

// Finds each program by name and type, or appends a row for it, then saves its steps either way,
// so a rerun rewrites the steps instead of adding copies. The ids come back in list order, so
// ids.first() is "Szynka wędzona".
QList<int> storePrograms(store::TDataModule1& dm) {
  store::ProgramStore programs(dm);
  store::Dataset& t = *dm.Tab_Programy;
  if (!t.active()) t.open();
  QList<int> ids;
  for (const PictureProgram& p : picturePrograms()) {
    const QString name = QString::fromUtf8(p.name);
    std::optional<int> id = programs.findProgram(name, kType);
    if (!id) {
      t.append();
      t.setValue(QStringLiteral("Nazwa_programu"), name);
      t.setValue(QStringLiteral("Typ_sterownika"), kType);
      t.post();
      // The new row's Id, read after post.
      id = t.asInt(QStringLiteral("Id"));
    }
    programs.saveSteps(*id, p.steps);
    ids.append(*id);
  }
  return ids;
}

}  // namespace

// Polls busy() every 20 ms inside a local event loop, so timers and messages keep running. The 60
// s single shot ends the wait in any case. An already idle window never enters the loop.
void waitIdle(TForm_Programy_Kojarz& window) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!window.busy()) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  if (window.busy()) loop.exec();
}

void pictureProgramWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  store::TDataModule1& dm = *session.dataModule;
  HoldingClock clock;
  const controllers::shots::ClockSwap installed(&clock);
  // The questions of a send are answered Yes, nothing else is asked.
  ScriptedDialogs dialogs;
  // Questions that are not scripted are answered Yes.
  dialogs.setFallback(Dialogs::Answer::Yes);
  ScopedDialogs scoped(&dialogs);

  pictureController(dm);
  const QList<int> ids = storePrograms(dm);

  sim::Line line(QStringLiteral("COM%1").arg(kPort));
  sim::Controller& controller =
      line.add(sim::controllerConfig(kAddress, QStringLiteral("pvx5300"), sim::Protocol::Block));
  // A line as slow as a real one: the send in the picture is under way.
  line.setLineSpeedEmulation(true);
  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  link.ports.setFactory([&line](int number) -> std::unique_ptr<platform::SerialPort> {
    if (number != kPort) return nullptr;
    // Only port 2 reaches the simulated line; other numbers get nullptr.
    return std::make_unique<sim::SimPort>(line);
  });

  // The editor over the smoking program.
  CurrentControllerType::instance() = {kType, 1};
  {
    // The editor opens on the first stored program.
    dm.Tab_Programy->locate({QStringLiteral("Id")}, {ids.first()});
    TForm_Program editor(dm);
    editor.show();
    shoot(&editor, QStringLiteral("programy-edytor"));
    // The step-name list laid over a step's name cell.
    editor.setCursor(3, TForm_Program::StepName);
    // Opens the cell editor on row 3's name cell so the list shows. leaveEditor closes it before
    // the window is hidden.
    editor.openEditor();
    shoot(&editor, QStringLiteral("programy-edytor-nazwa-kroku"));
    editor.leaveEditor();
    editor.hide();
  }

  {
    TForm_Programy_Kojarz window(session);
    window.show();
    window.chooseType(0);
    // Finds the chamber's position in the controller list, cast from indexOf's size type.
    window.chooseController(static_cast<int>(window.controllerNames().indexOf(kControllerName)));
    window.assignAllPrograms();
    window.chooseProgram(QStringLiteral("Szynka wędzona"));
    window.selectSlots({0, 1, 2, 3, 4});
    shoot(&window, QStringLiteral("programy-przypisania"));

    {
      // Shot once the progress is past the middle of the send.
      const controllers::shots::ShootOnMessage shot(
          window, clock,
          [](const PostedMessage& m) {
            // Fires on a TransferProgress message once wParam is at least half of lParam, e.g. 3
            // of 6 passes but 2 of 6 does not. lParam > 0 excludes a zero total.
            return m.message == msg::TransferProgress && m.lParam > 0 && 2 * m.wParam >= m.lParam;
          },
          [&] { shoot(&window, QStringLiteral("programy-wysylanie")); });
      // Waits only when the send actually started.
      if (window.sendPrograms()) waitIdle(window);
    }

    // The controller's copy of one program changed at the chamber, and a
    // slot compared that the PC has nothing for.
    QByteArray changed = controller.programSteps(2);
    changed[22] = 85;  // step 3, chamber temperature
    // Written back under the same slot and name, so only the steps differ from the PC's copy.
    controller.setProgram(2, changed, controller.programName(2));
    // Slot 5 is added, which the send left empty.
    window.selectSlots({0, 1, 2, 3, 4, 5});
    window.setResultRunner([&](TForm_Porownaj_programy& result) {
      result.show();
      shoot(&result, QStringLiteral("programy-porownanie"));
      result.hide();
    });
    // Waits only when the comparison actually started.
    if (window.comparePrograms()) waitIdle(window);
    window.hide();
  }
  // Clears the factory before the simulated line goes out of scope.
  link.ports.setFactory({});
}

}  // namespace programs::shots
