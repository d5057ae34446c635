#pragma once

#include <QDialog>
#include <QPointer>

#include "link/currentcontroller.h"
#include "link/maintenance.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTimer;

namespace kwzlink {
class TWatekRs;
}

namespace controllers {

// "Ustawienie daty i czasu sterownika": sets the controller's clock to the
// PC's time of the moment "&Wyślij" is pressed, or with "Wyślij ustawione"
// ticked (CheckBox_Ustawione) to the date and time of DateEdit1 and
// TimeEdit1. Label_Zegar shows the PC's clock, refreshed every 450 ms;
// Bit_Wyslij, Bit_Zamknij, Animate1 while the controller is being set.
// The dates offered are those whose year the controller's two digits tell
// apart (1901-2099).
class TDataKVLDlg final : public QDialog {
  Q_OBJECT
 public:
  explicit TDataKVLDlg(const kwzlink::CurrentController& controller, QWidget* parent = nullptr);
  ~TDataKVLDlg() override;

  // The 450 ms timer: the PC's clock shown.
  void tick();
  // Activation: the pickers take the PC's date and time.
  void takePcTime();
  // "Wyślij ustawione" ticked or not.
  void setSendSet(bool set);
  // "&Wyślij": false when nothing started.
  bool send();
  // Message 1124 of the clock command.
  void completed(kwzlink::ResultCode result);
  bool busy() const { return busy_; }
  // What the last "&Wyślij" handed to the link.
  const kwzlink::ClockBlock& block() const { return block_; }

  QLabel* clock() const { return clock_; }
  QCheckBox* sendSet() const { return sendSet_; }
  QDateEdit* date() const { return date_; }
  QTimeEdit* time() const { return time_; }
  QPushButton* sendButton() const { return send_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;

 public slots:
  void reject() override;

 private:
  void setIdle(bool idle);

  kwzlink::CurrentController controller_;
  kwzlink::ClockBlock block_;
  bool busy_ = false;
  QPointer<kwzlink::TWatekRs> worker_;
  QLabel *clock_, *dateLabel_, *timeLabel_;
  QCheckBox* sendSet_;
  QDateEdit* date_;
  QTimeEdit* time_;
  QPushButton *send_, *close_;
  QProgressBar* animation_;
  QTimer* timer_;
};

// The menu's check of the chosen controller before the dialog opens: the
// older model keeps no clock the PC sets, and is refused with a warning
// ("Wybrana funkcja jest niedostępna dla:  TDZ 6000"). True when refused.
bool RefuseClockFor(const kwzlink::CurrentController& controller);

}  // namespace controllers
