/*
 * Runs the login dialog and turns what it decides into the session's user level. Login() creates
 * the dialog, calls prepare() so the administrator has a password, waits in exec(), then calls
 * finish() to copy the result into the Session. ok() checks the typed code and password against
 * the users table. A refusal keeps the dialog open with its texts; a failed lookup shows the
 * engine's error and makes the next OK close with level -1. Cancelling or closing the window
 * leaves level 0.
 */
#include "shell/tpassworddlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/dialogs.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/shellwindows.h"
#include "shell/users.h"
#include "store/module/datamodule1.h"

namespace shell {

void showAsStars(QLineEdit* edit) {
  edit->setEchoMode(QLineEdit::Password);
  // 42 is the character code of '*', so the mask does not depend on the platform style.
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

TPasswordDlg::TPasswordDlg(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("PasswordDlg"));
  setWindowTitle(QStringLiteral("Logowanie użytkownika"));
  auto* userLabel = new QLabel(QStringLiteral("Użytkownik:"), this);
  userLabel->setObjectName(QStringLiteral("L_Uzytkownik"));
  user_ = new QLineEdit(this);
  user_->setObjectName(QStringLiteral("E_Uzytkownik"));
  userLabel->setBuddy(user_);
  auto* passwordLabel = new QLabel(QStringLiteral("Hasło"), this);
  passwordLabel->setObjectName(QStringLiteral("L_Haslo"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("E_Haslo"));
  showAsStars(password_);
  passwordLabel->setBuddy(password_);
  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("OKBtn"));
  okButton_->setDefault(true);
  auto* cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
  cancelButton->setObjectName(QStringLiteral("CancelBtn"));

  auto* grid = new QGridLayout;
  grid->addWidget(userLabel, 0, 0);
  grid->addWidget(user_, 0, 1);
  grid->addWidget(passwordLabel, 1, 0);
  grid->addWidget(password_, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(okButton_, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void TPasswordDlg::prepare() {
  // Without a data module there is nothing to prepare; ok() then reports the missing table.
  if (!session_.dataModule) return;
  try {
    session_.dataModule->ensureAdministratorPassword();
  } catch (const store::StoreError&) {
    // The table cannot be read: the login's own lookup reports it.
  }
}

TPasswordDlg::Step TPasswordDlg::ok() {
  // The OK after a reported lookup failure closes the dialog instead of checking again; level()
  // then gives -1.
  if (lookupFailed_) {
    accept();
    return Step::Closed;
  }
  users::LoginResult r;
  // A missing users table takes the same path as a table that cannot be searched.
  if (session_.dataModule && session_.dataModule->Tab_Haslo) {
    r = users::checkLogin(*session_.dataModule->Tab_Haslo, user_->text(), password_->text());
  } else {
    r.outcome = users::LoginResult::Outcome::LookupFailed;
    r.error = QStringLiteral("Brak tabeli użytkowników");
  }
  switch (r.outcome) {
    case users::LoginResult::Outcome::Accepted:
      // Only this branch sets loggedIn_, so level() and userCode() give a user only after an
      // accepted check.
      level_ = r.level;
      loggedIn_ = true;
      accept();
      return Step::LoggedIn;
    case users::LoginResult::Outcome::Refused:
      Dialogs::current().warning(users::wrongLoginText());
      break;
    case users::LoginResult::Outcome::LookupFailed:
      // Shown once more so the user reads why; however it is closed now,
      // nobody is logged in.
      lookupFailed_ = true;
      Dialogs::current().error(r.error);
      break;
  }
  return Step::TryAgain;
}

void TPasswordDlg::cancel() { QDialog::reject(); }

// Escape and the window's close button also go through cancel(), so every way out other than OK
// ends the same way.
void TPasswordDlg::reject() { cancel(); }

int TPasswordDlg::level() const {
  // The lookup failure takes precedence: a dialog that failed and was then cancelled still gives
  // -1, while a plain cancel gives 0.
  if (lookupFailed_) return -1;
  return loggedIn_ ? level_ : 0;
}

QString TPasswordDlg::userCode() const { return loggedIn_ && !lookupFailed_ ? user_->text() : QString(); }

int TPasswordDlg::finish() {
  // The typed password is cleared whatever the outcome, before the dialog object goes away.
  password_->clear();
  const int result = level();
  // Only a positive level changes the session, so a cancelled (0) or failed (-1) login leaves the
  // previous values in place.
  if (result > 0) {
    session_.level = result;
    session_.administrator = permissions::isAdministrator(result);
    session_.userCode = userCode();
  }
  return result;
}

int Login(Session& session, QWidget* parent) {
  TPasswordDlg dialog(session, parent);
  dialog.prepare();
  dialog.exec();
  return dialog.finish();
}

}  // namespace shell
