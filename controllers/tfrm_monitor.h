#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "common/datetime.h"
#include "controllers/monitorslots.h"
#include "link/currentstaterecord.h"

class QFrame;
class QLabel;
class QTimer;
class QToolButton;

namespace kwzlink {
class TWatekRs;
}
namespace shell {
struct Session;
}

namespace controllers {

class TFrm_Detal;

// "Monitor stanu urządzeń": the plant at a glance. Polls every controller in
// turn, one exchange at a time, shows sixteen of them per page, records
// on-line samples of the controllers set for it, downloads a controller's
// registrations by itself when its buffer calls for it, and opens the detail
// view of a box that is clicked. Made once, at its first opening, and kept
// for the run: its stored records and the on-line processes it writes
// outlive each showing.
//
// Controls: box b (1..16) with its name line "LN<b>", second line "L2_<b>",
// third line "L3_<b>" and status lamp "Lamp<b>" (property "lit"); the page
// label "L_strona", the arrows "SB_Poprzednia" and "SB_Nastepna", the close
// picture "Img_Zamknij" with its label "L_Zamknij", the status line
// "L_komunikat" under the boxes; timers "Timer1" (polling) and
// "TimerZwisnal" (the ten seconds a hanging read is given at closing).
class TFrm_monitor : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 1000;
  static constexpr int kHangMs = 10000;
  static constexpr int kStartPauseMs = 200;

  explicit TFrm_monitor(shell::Session& session, QWidget* parent = nullptr);
  ~TFrm_monitor() override;

  // What each showing does: the slots rebuilt from the controller table, the
  // boxes of the shown page named, polling started (Timer1; tests stop it
  // and call Timer1Timer themselves).
  void prepare();
  // One polling tick: starts the read of the next controller unless a worker
  // of the monitor still runs.
  void Timer1Timer();
  bool busy() const { return busy_ != 0; }
  // Between prepare() and the window's closing.
  bool showing() const { return showing_; }

  int pageOffset() const { return pageOffset_; }  // 0, 16 .. 112
  void changePage(int offset);
  void nextPage();
  void previousPage();
  void firstPage();
  void lastPage();

  // The close picture, its label and Esc.
  void requestClose();
  // The ten seconds given to a hanging read have passed.
  void TimerZwisnalTimer();
  bool closingAllowed() const { return closingAllowed_; }

  // A click on box 1..16: the detail view of its slot, modal.
  void openDetail(int box);

  // (Not "slots": Qt keeps that word for itself.)
  MonitorSlots& monitorSlots() { return slots_; }
  TFrm_Detal& detail() { return *detail_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  struct Box {
    QFrame* frame = nullptr;
    QLabel* name = nullptr;
    QLabel* second = nullptr;
    QLabel* third = nullptr;
    QLabel* lamp = nullptr;
  };

  void buildBoxes(QWidget* area);
  // The controller of this tick positioned in the controller table; false
  // when the table has nothing to poll.
  bool positionNext();
  void startRead();
  // Completion of a read or of a download of controller `id`, from the
  // link's shared record.
  void complete(int id);
  void startDownload(int id, int slot);
  // The pause before a transaction starts. A click on a box in it would
  // open the detail view, modal, in the middle of the start: no polls until
  // it closes. The click is kept and its detail view opened once the
  // transaction is under way (input from the desktop waits anyway).
  void pauseBeforeStart();
  void sampleOnline(MonitorSlot& slot, DateTime now);
  void workerEnded(kwzlink::TWatekRs* worker, int id, bool download);

  int boxOfSlot(int slot) const;  // 1..16 when the slot is on the shown page, else 0
  void drawBox(int box);
  void setSecondLine(int box, const QString& text, const QString& colour);
  void fillNames();
  void lampsOff();
  void lightLamp(int box);
  void updateArrows();
  void tell(const QString& text);  // the status line under the boxes
  void endShowing();

  shell::Session& session_;
  MonitorSlots slots_;
  TFrm_Detal* detail_ = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* TimerZwisnal = nullptr;

  std::array<Box, MonitorSlots::kBoxes> boxes_{};
  QLabel* pageLabel_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QLabel* closePicture_ = nullptr;
  QLabel* closeLabel_ = nullptr;
  QLabel* message_ = nullptr;

  int busy_ = 0;
  bool inStartPause_ = false;
  int clickedInPause_ = 0;  // a box clicked during the pause
  bool alternation_ = false;
  int lastPolledId_ = 0;
  int pageOffset_ = 0;
  bool showing_ = false;
  bool closeRequested_ = false;
  bool closingAllowed_ = false;
  bool cursorSet_ = false;

  // The worker of the monitor that still runs (a read or a download): while
  // it lives no other exchange may start, even across a closing and a
  // reopening of the window.
  QPointer<kwzlink::TWatekRs> worker_;
  // The parameter block of a download under way; the worker writes its
  // result into it, so it lives until the worker has ended.
  std::unique_ptr<kwzlink::CurrentStateRecord> downloadBlock_;
};

}  // namespace controllers
