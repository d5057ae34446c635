#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace controllers {

// "Stan wykonywanej czynności": what a running transaction is doing. Whoever
// holds it drives it by message 1025 (lParam 1: gauge to wParam; lParam 2:
// wParam points to a zero-terminated UTF-8 description; 0/0: close and free
// itself). Only that closes it: the user's close request is refused, so the
// worker that still posts to it never posts to a freed window while its
// command runs. "Anuluj" posts 2024 to the notify window.
class TForm_Proces_Infd final : public QWidget {
  Q_OBJECT
 public:
  TForm_Proces_Infd(int min, int max, const QString& caption, const QString& buttonCaption, const QString& description,
                    QObject* notifyWindow, bool stayOnTop);

  QProgressBar* gauge() const { return gauge_; }
  QLabel* description() const { return description_; }
  QPushButton* cancelButton() const { return button_; }

  // The "Anuluj" button: disables itself and asks the notify window to stop.
  void cancelPressed();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QProgressBar* gauge_;
  QLabel* description_;
  QPushButton* button_;
  QPointer<QObject> notify_;
  bool closing_ = false;
};

// Creates the window, shows it without blocking and returns it as the handle
// to post 1025 to. A null caption or button caption keeps the default.
TForm_Proces_Infd* ShowProgressWindow(int min, int max, const QString& caption, const QString& buttonCaption,
                                      const QString& description, QObject* notifyWindow, bool stayOnTop);

}  // namespace controllers
