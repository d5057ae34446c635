#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shell {

struct Session;

// A password box: its text shows as '*', whatever the style's own mark.
void showAsStars(QLineEdit* edit);

// "Logowanie użytkownika": the login at every interactive start. The
// decisions are in ok() and cancel(); exec() only waits for them.
class TPasswordDlg : public QDialog {
 public:
  explicit TPasswordDlg(Session& session, QWidget* parent = nullptr);

  // Before the dialog shows: a database whose administrator has no password
  // yet (the first start) asks for one, or "Adm" could never log in.
  void prepare();

  enum class Step {
    LoggedIn,  // closed; level() is the user's level
    TryAgain,  // refused or the table failed; the dialog stays with the typed texts
    Closed,    // closed after the table failed: level() is -1
  };
  Step ok();      // "OK"
  void cancel();  // "Anuluj" or the window closed

  // The login's result: the user's level, 0 when cancelled, -1 when the
  // users table could not be searched (however the dialog was closed then).
  int level() const;
  QString userCode() const;
  // After the dialog closed: the session learns who logged in; the typed
  // password is forgotten. Returns level().
  int finish();

  void reject() override;

 private:
  Session& session_;
  QLineEdit* user_;
  QLineEdit* password_;
  QPushButton* okButton_;
  int level_ = 0;
  bool loggedIn_ = false;
  bool lookupFailed_ = false;
};

}  // namespace shell
