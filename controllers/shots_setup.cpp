/*
 * Pictures the controller maintenance windows against one simulated pvx5300 on COM1, found or
 * added in the logger table as "Wędzarnia 3". The setup editor first reads the simulated setup,
 * and each value dialog kind is shown for a chosen function. The simulated setup is then altered
 * so the comparison finds differences. The clock dialog is shown plain and with a set date. Last,
 * a buffer clearing runs with every question answered Yes, and its worker is held through
 * HoldAtGauge for one picture. The link's port factory points at the simulated line throughout and
 * is cleared at the end.
 */
#include "controllers/shots_setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>
#include <QTimeEdit>

#include "common/dialogs.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "controllers/bufferclearing.h"
#include "controllers/shots_holdingclock.h"
#include "controllers/shots_recording.h"
#include "controllers/tdatakvldlg.h"
#include "controllers/tform_proces_infd.h"
#include "controllers/tform_setup_porownanie.h"
#include "controllers/tformsetupd.h"
#include "controllers/tformsetupedit.h"
#include "link/controllerlink.h"
#include "shell/session.h"
#include "sim/line.h"
#include "sim/simport.h"
#include "store/download/controllerrecord.h"
#include "store/module/datamodule1.h"
#include "store/setup/setupfunctions.h"

namespace controllers::shots {

namespace {

// Used both for the stored row (when it is added) and for the simulated controller on the line.
constexpr int kAddress = 3;
const QString kName = QStringLiteral("Wędzarnia 3");

// A smoking chamber's setup as a service technician finds it (F00 ... F55).
sim::Controller::SetupWords smokehouseSetup() {
  const int values[] = {3,    0,   1,  0,  -5,  12, 2, 0,  0,  15,  3,   2500, -100, 950, 150, 5,    30, 1, 20,
                        1,    120, 60, 40, 100, 10, 1, 2,  30, 120, 240, 30,   10,   1,   10,  1,    15, 8, 45,
                        3500, 1,   10, 20, 20,  30, 1, 45, 15, 0,   0,   1,    1,    1,   1,   1234, 5,  1};
  sim::Controller::SetupWords w{};
  // Each value is masked to 16 bits, so negatives become two's-complement words: -5 gives 0xFFFB
  // and -100 gives 0xFF9C. Any words of w past the list stay zero.
  for (std::size_t i = 0; i < std::size(values); ++i) w[i] = static_cast<std::uint16_t>(values[i] & 0xFFFF);
  return w;
}

int smokehouse(store::TDataModule1& dm) { return pictureSmokehouse(dm, kName, 1, kAddress); }

// Processes events in 20 ms slices with 5 ms sleeps until done() holds or 20 s have passed, so
// messages posted by worker threads get delivered. The caller is not told which of the two ended
// the wait.
void pumpUntil(const std::function<bool()>& done) {
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Holds the worker of the clearing at its next wait once the progress
// window has shown the state read done, so the picture shows it under way.
class HoldAtGauge : public QObject {
 public:
  // Installed as an event filter on the progress window; it only sets the clock's flag and never
  // consumes an event.
  HoldAtGauge(QObject& window, HoldingClock& clock) : clock_(clock) { window.installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != PostedMessage::eventType()) return false;
    const auto& m = static_cast<const PostedMessage&>(*e);
    // Only a Progress message with lParam 1 and wParam of at least 1 sets held; later matches set
    // it again.
    if (m.message == msg::Progress && m.lParam == 1 && m.wParam >= 1) clock_.held = true;
    return false;
  }

 private:
  HoldingClock& clock_;
};

}  // namespace

void pictureMaintenanceWindows(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  store::TDataModule1& dm = *session.dataModule;
  HoldingClock clock;
  const ClockSwap installed(&clock);
  const int id = smokehouse(dm);
  const auto record = store::readControllerRecord(dm.database(), id);
  if (!record) return;

  sim::Line line(QStringLiteral("COM1"));
  sim::Controller& controller =
      line.add(sim::controllerConfig(kAddress, QStringLiteral("pvx5300"), sim::Protocol::Block));
  controller.setSetup(smokehouseSetup());
  kwzlink::ControllerLink& link = kwzlink::ControllerLink::instance();
  link.ports.setFactory([&line](int number) -> std::unique_ptr<platform::SerialPort> {
    if (number != 1) return nullptr;
    return std::make_unique<sim::SimPort>(line);
  });
  // Makes this record the link's current controller before the editor reads through it.
  link.Current = *record;

  {
    TFormSetupD editor(session);
    editor.prepare();
    editor.show();
    // When read returns false no read started and there is no wait; cell (4,1) of the grid is
    // selected either way.
    if (editor.read()) pumpUntil([&] { return !editor.busy(); });
    editor.grid()->setCurrentCell(4, 1);
    shoot(&editor, QStringLiteral("setup-edytor"));

    // Function definitions come from the session database; each entry below pairs a function
    // number with the dialog's starting value and the picture's name.
    const store::SetupFunctions functions = store::SetupFunctions::load(dm.database());
    const struct {
      int function;
      int value;
      const char* picture;
    } kinds[] = {{209, 15, "setup-wartosc-zakres-dziesietny"},
                 {220, 120, "setup-wartosc-zakres"},
                 {207, 2, "setup-wartosc-opcje"},
                 {208, 0, "setup-wartosc-opcje-innej-funkcji"}};
    for (const auto& k : kinds) {
      TFormSetupEdit dialog(functions.function(k.function), k.value, &editor);
      dialog.show();
      shoot(&dialog, QString::fromLatin1(k.picture));
    }

    // The controller changed by hand since: two functions differ.
    sim::Controller::SetupWords changed = smokehouseSetup();
    // Words 9 and 15 change from 15 to 20 and from 5 to 7, so the comparison against the read
    // setup finds two differing functions.
    changed[9] = 20;
    changed[15] = 7;
    controller.setSetup(changed);
    // The comparison window is handed to this callback, where it is shown, shot and hidden.
    editor.setComparisonShower([&](TForm_Setup_Porownanie& window) {
      window.show();
      shoot(&window, QStringLiteral("setup-porownanie"));
      window.hide();
    });
    if (editor.compare()) pumpUntil([&] { return !editor.busy(); });
    // Nothing of this is kept.
    if (editor.unsaved()) dm.Tab_Setup->cancel();
    editor.hide();
  }
  {
    // Opening the dialog starts no worker; only a send would, and none is pressed here.
    TDataKVLDlg dialog(*record);
    dialog.show();
    shoot(&dialog, QStringLiteral("zegar-sterownika"));
    dialog.sendSet()->setChecked(true);
    // Ticking the box fires toggled and runs setSendSet, which enables the pickers before the date
    // and time are set.
    dialog.date()->setDate(QDate(2007, 3, 4));
    dialog.time()->setTime(QTime(5, 6, 7));
    shoot(&dialog, QStringLiteral("zegar-sterownika-ustawione"));
  }
  {
    // The question is answered Yes for this one picture.
    Dialogs& previous = Dialogs::current();
    // The fallback answers Yes to every question the clearing asks; the previous dialogs are
    // installed again after the block.
    ScriptedDialogs yes;
    yes.setFallback(Dialogs::Answer::Yes);
    Dialogs::install(&yes);
    link.Current = *record;
    BufferClearing clearing;
    // Without a progress window there is nothing to shoot and no wait.
    if (clearing.start() && clearing.progressWindow()) {
      TForm_Proces_Infd& progress = *clearing.progressWindow();
      const HoldAtGauge hold(progress, clock);
      // Waits until the filter has held the worker or the clearing has ended; a clearing already
      // finished gets no picture.
      pumpUntil([&] { return clock.held.load() || clearing.finished(); });
      if (!clearing.finished()) shoot(&progress, QStringLiteral("kasowanie-bufora"));
      // Releases the hold so the worker can run on to the end of the clearing.
      clock.held = false;
      pumpUntil([&] { return clearing.finished(); });
    }
    Dialogs::install(&previous);
  }
  // Cleared last, because the factory's lambda refers to line, which ends with this function.
  link.ports.setFactory({});
}

}  // namespace controllers::shots
