#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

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
//
// Controls by objectName: "L_nazwa" (the controller's name, green),
// "L_tytul" (caption), "L_blad" (the error line), "W_odczyty" (every reading;
// hidden while not connected), "L_wyrob_t"/"L_wyrob" (the name line),
// "L_program", "L_cykl_t"/"L_cykl", the stack "SW_wartosci" with the pages
// "W_ogolne" and "W_pvn417". On "W_ogolne" captions end in "_t", measured
// values "L_komora", "L_baton", "L_wilg", "L_czas", "L_spal1", "L_spal2",
// set values "L_zad_komora", "L_zad_baton", "L_zad_wilg", "L_zad_czas",
// "l_zad_spal1", and "L_delta_t" ("delta temp."); on "W_pvn417" "L417_temp",
// "L417_obroty", "L417_proznia", "L417_faza", "L417_czas1", "L417_czas2",
// "L417_czas" and "L417_zad_temp", "L417_zad_obroty", "L417_zad_proznia",
// "L417_zad_czas". Then "L_stan" (tdz6000 state), "W_przekazniki" with
// "Img_przek1" .. "Img_przek24", "L_wersja", "L_data", "L_bufor_t" and
// "PB_bufor" (buffer fill), "L_odczyt" and "PB_odczyt" (download),
// "Img_Zamknij" and "L_Zamknij" (close), the timer "Timer_Detal".
class TFrm_Detal : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAutoCloseMs = 600000;

  TFrm_Detal(shell::Session& session, MonitorSlots& monitorSlots, QWidget* parent = nullptr);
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
  // Timer_Detal's end: the view closes.
  void Timer_DetalTimer();

  // The picture name relay `relay` (1..24) shows, empty before its first
  // picture; and how many pictures were drawn since creation (a picture is
  // drawn only when its relay's name changes).
  QString relayPictureName(int relay) const;
  int relayPictureLoads() const { return relayLoads_; }

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  shell::Session& session_;
  MonitorSlots& slots_;
  int slot_ = 0;
  QTimer* Timer_Detal = nullptr;

  struct Widgets;
  std::unique_ptr<Widgets> w_;
  std::array<QString, 24> relayNames_;
  int relayLoads_ = 0;

  void fill();
  void clearValues();
  void showRelays(const QString& typeText, const std::array<std::uint8_t, 24>& relays);
  void closeView();
  void finish();
};

}  // namespace controllers
