// The login: exact codes, hashed passwords, one answer for every refusal,
// and the three results the start-up acts on (level, 0, -1).
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "shell/permissions.h"
#include "shell/tpassworddlg.h"
#include "shell/users.h"
#include "tests/shell/users_fixture.h"

namespace {

using shell::TPasswordDlg;
using Step = TPasswordDlg::Step;

// Fixture with four accounts: "Adm" with a known password, "kowal" at level 50, "podglad" at level
// 1 with an empty password, and a 20-letter code at level 250.
class LoginTest : public shell_testing::UsersTest {
 protected:
  LoginTest() {
    setPassword(QStringLiteral("Adm"), QStringLiteral("admin-1"));
    addUser(QStringLiteral("kowal"), 50, QStringLiteral("tajne"));
    addUser(QStringLiteral("podglad"), 1, QString());
    addUser(QStringLiteral("abcdefghijklmnopqrst"), 250, QStringLiteral("pw"));
  }

  // A dialog with the code and password typed in.
  std::unique_ptr<TPasswordDlg> typed(const QString& code, const QString& password) {
    // Each call builds a new dialog over the fixture's session; the fields are found by their
    // object names.
    auto dlg = std::make_unique<TPasswordDlg>(session_);
    dlg->findChild<QLineEdit*>(QStringLiteral("E_Uzytkownik"))->setText(code);
    dlg->findChild<QLineEdit*>(QStringLiteral("E_Haslo"))->setText(password);
    return dlg;
  }
};

TEST_F(LoginTest, OnlyTheExactCodeWithItsPasswordLogsIn) {
  struct Case {
    const char* code;
    const char* password;
    int level;  // 0: refused
  } cases[] = {
      {"Adm", "admin-1", 255},
      {"kowal", "tajne", 50},
      {"podglad", "", 1},  // an empty password is a password too
      {"abcdefghijklmnopqrst", "pw", 250},
      {"adm", "admin-1", 0},
      {"ADM", "admin-1", 0},
      {"kowal", "Tajne", 0},
      {"kowal", "tajne ", 0},
      {"kowal ", "tajne", 0},
      {"kowal", "", 0},
      {"podglad", "x", 0},
      {"nikt", "tajne", 0},
      {"", "", 0},
      {"abcdefghijklmnopqrstu", "pw", 0},  // longer than the field holds
  };
  // One case per pass; the session and the dialogs are reset so a level or code from an earlier
  // login cannot carry over.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " / " + c.password);
    dialogs_.clear();
    // A fresh Session drops the data module, so it is set again before the dialog is built.
    session_ = shell::Session{};
    session_.dataModule = dm_.get();
    const QString code = QString::fromUtf8(c.code);
    auto dlg = typed(code, QString::fromUtf8(c.password));
    if (c.level > 0) {
      // ok() returns the step the dialog takes next; a login also accepts the dialog.
      EXPECT_EQ(dlg->ok(), Step::LoggedIn);
      EXPECT_EQ(dlg->result(), QDialog::Accepted);
      EXPECT_TRUE(dialogs_.texts().isEmpty());
      // After a login the users table stays on the matched row.
      EXPECT_EQ(users().text(QStringLiteral("Kod_Oper")), code) << "the table stands on the user";
      EXPECT_EQ(dlg->finish(), c.level);
      EXPECT_EQ(session_.level, c.level);
      EXPECT_EQ(session_.userCode, code);
      // The administrator flag follows the level: above 50 it is set, so "kowal" at exactly 50 is
      // not an administrator, while 250 and 255 are.
      EXPECT_EQ(session_.administrator, c.level > 50);
      // The typed password is cleared once the login goes through.
      EXPECT_TRUE(dlg->findChild<QLineEdit*>(QStringLiteral("E_Haslo"))->text().isEmpty());
    } else {
      // Every refusal, an unknown code and a wrong password alike, gives the same single warning.
      EXPECT_EQ(dlg->ok(), Step::TryAgain);
      ASSERT_EQ(dialogs_.shown().size(), 1);
      EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Warning);
      EXPECT_EQ(dialogs_.shown()[0].text, QStringLiteral("Niewłaściwy kod operatora lub hasło !"));
      EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("E_Uzytkownik"))->text(), code) << "the typed text stays";
      EXPECT_EQ(dlg->level(), 0);
      EXPECT_EQ(dlg->finish(), 0);
      EXPECT_EQ(session_.level, 0);
      EXPECT_TRUE(session_.userCode.isEmpty());
    }
  }
}

// The time of a refusal does not tell an unknown code from a wrong
// password: both check one hash. Without the stand-in hash an unknown code
// is refused in microseconds, a wrong password in tens of milliseconds.
TEST_F(LoginTest, AnUnknownCodeTakesAsLongAsAWrongPassword) {
  // The fastest of three runs is kept so a slow run caused by the machine does not decide the
  // comparison.
  auto fastest = [&](const char* code) {
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
      QElapsedTimer t;
      t.start();
      const auto r = shell::users::checkLogin(users(), QString::fromLatin1(code), QStringLiteral("zgadnij"));
      best = std::min(best, t.nsecsElapsed());
      EXPECT_EQ(r.outcome, shell::users::LoginResult::Outcome::Refused);
    }
    return best;
  };
  const qint64 wrongPassword = fastest("kowal");
  const qint64 unknownCode = fastest("nikt");
  // The unknown code must take more than a third of the wrong password's time; with a wrong
  // password at 30 ms, the unknown code needs more than 10 ms.
  EXPECT_GT(unknownCode * 3, wrongPassword) << unknownCode << " ns against " << wrongPassword << " ns";
}

TEST_F(LoginTest, CancellingOrClosingGivesZero) {
  // Way 0 clicks Cancel, way 1 closes the window at once, way 2 closes it after one refusal.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    auto dlg = typed(QStringLiteral("kowal"), QStringLiteral("zle"));
    if (way == 2) {
      ASSERT_EQ(dlg->ok(), Step::TryAgain);  // a refusal first changes nothing
    }
    if (way == 0)
      dlg->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    else
      dlg->reject();  // the window's close
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->finish(), 0);
    EXPECT_EQ(session_.level, 0);
    EXPECT_TRUE(session_.userCode.isEmpty());
  }
}

TEST_F(LoginTest, AnUnsearchableUsersTableGivesMinusOneHoweverTheDialogIsClosed) {
  // With the table renamed the lookup fails: one error dialog is shown, the dialog stays up, and
  // finish() gives -1 however it is closed.
  dm_->database().exec(QStringLiteral("ALTER TABLE \"oper\" RENAME TO \"oper_stary\""));
  for (bool closeWithOk : {true, false}) {
    SCOPED_TRACE(closeWithOk);
    dialogs_.clear();
    auto dlg = typed(QStringLiteral("kowal"), QStringLiteral("tajne"));
    EXPECT_EQ(dlg->ok(), Step::TryAgain) << "shown once more";
    ASSERT_EQ(dialogs_.shown().size(), 1);
    EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Error);
    if (closeWithOk)
      EXPECT_EQ(dlg->ok(), Step::Closed);
    else
      dlg->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    EXPECT_EQ(dlg->finish(), -1);
    EXPECT_EQ(session_.level, 0);
    EXPECT_TRUE(session_.userCode.isEmpty());
  }
}

TEST_F(LoginTest, TheFirstStartAsksForTheAdministratorPasswordBeforeTheLogin) {
  // Clears the built-in administrator's password; refresh() makes users() read the changed row.
  dm_->database().exec(QStringLiteral("UPDATE \"oper\" SET \"Haslo\" = NULL WHERE \"Kod_Oper\" = 'Adm'"));
  users().refresh();
  // Without a password nobody logs in as "Adm", not even with an empty one.
  EXPECT_EQ(typed(QStringLiteral("Adm"), QString())->ok(), Step::TryAgain);

  dialogs_.clear();
  // The two scripted answers fill the password question and its repeat that prepare() shows,
  // giving the two dialogs counted below.
  dialogs_.scriptText({QStringLiteral("pierwsze"), QStringLiteral("pierwsze")});
  auto dlg = typed(QStringLiteral("Adm"), QStringLiteral("pierwsze"));
  dlg->prepare();
  EXPECT_EQ(dialogs_.shown().size(), 2) << dialogs_.texts().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(dlg->ok(), Step::LoggedIn);
  EXPECT_EQ(dlg->finish(), 255);

  // Once set, the question is not asked again.
  dialogs_.clear();
  // With the password now set, prepare() asks nothing.
  typed(QStringLiteral("Adm"), QString())->prepare();
  EXPECT_TRUE(dialogs_.shown().isEmpty());
}

TEST_F(LoginTest, TheDialogReadsAsDesigned) {
  TPasswordDlg dlg(session_);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Logowanie użytkownika"));
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("L_Uzytkownik"))->text(), QStringLiteral("Użytkownik:"));
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("L_Haslo"))->text(), QStringLiteral("Hasło"));
  auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("OKBtn"));
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->text(), QStringLiteral("Anuluj"));
  auto* password = dlg.findChild<QLineEdit*>(QStringLiteral("E_Haslo"));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  // The style must draw each hidden character as '*'.
  EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int('*'));
  EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("E_Uzytkownik"))->echoMode(), QLineEdit::Normal);
}

}  // namespace
