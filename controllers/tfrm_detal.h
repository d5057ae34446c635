#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

namespace shell {
struct Session;
}

namespace controllers {

class MonitorSlots;

// "Bieżące odczyty sterownika": every current reading of one controller of
// the monitor, with its relays. Opened modally over the monitor for a slot;
// the monitor alternates its polls with this controller while it is open
// and posts message 1048 after each read of any controller (the view shows
// its slot's stored record), and passes on the download progress (1036).
// It closes by its close picture or label, Esc, or by itself ten minutes
// after opening (Timer_Detal).
class TFrm_Detal : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAutoCloseMs = 600000;

  TFrm_Detal(shell::Session& session, MonitorSlots& slots, QWidget* parent = nullptr);
  ~TFrm_Detal() override;

  // Shows the view for `slot` (1..128; also a slot without a controller)
  // modally; returns when it closes. Tests call prepare() instead.
  void showSlot(int slot);
  // What opening does, without the modal loop: the slot taken, the name at
  // the top, the values from the stored record, the ten-minute timer started.
  void prepare(int slot);
  // The slot shown; 0 when closed (closing sets it to none).
  int slot() const { return slot_; }
  bool isOpen() const { return slot_ != 0; }
  // The controller's name as the monitor finds it in the table.
  QString controllerName() const;

  // Message 1048: every value anew from the slot's stored record.
  void refresh();
  // Message 1036: wParam the gauge's value, lParam 2 the end of the download.
  void downloadProgress(int value, int stage);
  // The download gauge set to 0 before a tdz6000 download starts.
  void resetDownloadGauge();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  shell::Session& session_;
  MonitorSlots& slots_;
  int slot_ = 0;
  QTimer* Timer_Detal = nullptr;
};

}  // namespace controllers
