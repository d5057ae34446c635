// The user list and the password change: what each level may do, what is
// stored, what the user is told.
#include "shell/users.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include "shell/permissions.h"
#include "shell/tform_lista_uzytkow.h"
#include "shell/tform_zmiana_hasla.h"
#include "tests/shell/users_fixture.h"

namespace {

using shell::TForm_Lista_Uzytkow;
using shell::TForm_Zmiana_hasla;
using store::passwords::verify;

// The exact text every refused action must show; the tests compare whole lists of box texts, so an
// extra or reworded box fails them.
const QString kRefused = QStringLiteral("Brak uprawnień do wykonania tej czynności !");
// Told when the password dialog is cancelled or its entries are refused, while kRefused comes when
// the level or the record forbids the change outright.
const QString kNotChanged = QStringLiteral("Hasło nie zostało zmienione !");

// Gives Adm a password and adds three users, so the table holds four rows: Adm, two users at level
// 50 and one at 250, each with a known plain password for the verify checks.
class UserListTest : public shell_testing::UsersTest {
 protected:
  UserListTest() {
    setPassword(QStringLiteral("Adm"), QStringLiteral("admin-1"));
    addUser(QStringLiteral("kowal"), 50, QStringLiteral("tajne"), QStringLiteral("Kowalski Jan"));
    addUser(QStringLiteral("nowak"), 50, QStringLiteral("nowak-1"), QStringLiteral("Nowak Anna"));
    addUser(QStringLiteral("szef"), 250, QStringLiteral("szef-1"), QStringLiteral("Szef Adam"));
  }

  // Makes the given user's row the current record, the one the window's actions work on; a failed
  // ASSERT here returns only from this helper, not from the calling test.
  void stand(const QString& code) { ASSERT_TRUE(users().locate({QStringLiteral("Kod_Oper")}, {code})); }

  // The password change answered with these entries in a real dialog.
  static std::function<std::optional<QString>(const QString&, QWidget*)> entering(const QString& oldPassword,
                                                                                  const QString& newPassword,
                                                                                  const QString& repeated,
                                                                                  int* asked = nullptr) {
    // The entries are copied by value because the callback runs later, inside changePassword; each
    // call builds a fresh dialog, types the three entries, clicks Zapisz and returns what
    // newPassword makes of the stored hash, so the dialog's own checks decide the result. A
    // non-null asked counts the calls, to show a refused change never reaches the dialog.
    return [=](const QString& stored, QWidget*) {
      if (asked) ++*asked;
      TForm_Zmiana_hasla dlg;
      dlg.findChild<QLineEdit*>(QStringLiteral("E_Stare"))->setText(oldPassword);
      dlg.findChild<QLineEdit*>(QStringLiteral("E_Nowe"))->setText(newPassword);
      dlg.findChild<QLineEdit*>(QStringLiteral("E_Powtorz"))->setText(repeated);
      dlg.findChild<QPushButton*>(QStringLiteral("B_Zapisz"))->click();
      return dlg.newPassword(stored);
    };
  }
};

TEST(PasswordChange, OnlyASavedChangeWithTheOldPasswordAndTwoEqualNewOnes) {
  // Both hashes are shared by reference through the cases; the hash of the empty string lets an
  // empty old password through, while no stored hash at all is refused.
  const QString stare = store::passwords::hash(QStringLiteral("stare"));
  const QString empty = store::passwords::hash(QString());
  struct Case {
    const char* name;
    const QString& stored;
    bool save;
    const char *oldPassword, *newPassword, *repeated;
    const char* result;  // nullptr: refused
    bool typeTheHash = false;
  } cases[] = {
      {"accepted", stare, true, "stare", "nowe", "nowe", "nowe"},
      {"an empty new password", stare, true, "stare", "", "", ""},
      {"from an empty password", empty, true, "", "nowe", "nowe", "nowe"},
      {"cancelled", stare, false, "stare", "nowe", "nowe", nullptr},
      {"old in another case", stare, true, "Stare", "nowe", "nowe", nullptr},
      {"old missing", stare, true, "", "nowe", "nowe", nullptr},
      {"new entries differ", stare, true, "stare", "nowe", "nowe2", nullptr},
      {"repeat missing", stare, true, "stare", "nowe", "", nullptr},
      {"no hash stored", QString(), true, "", "nowe", "nowe", nullptr},
      {"the hash typed as old", stare, true, "", "nowe", "nowe", nullptr, true},
  };
  // A fresh dialog per case, so no entry or click carries over. The outcomes set the rules: the
  // old password is compared with its letter case, an empty new password is a valid result, and
  // the stored hash typed as the old password is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm_Zmiana_hasla dlg;
    const QString old = c.typeTheHash ? c.stored : QString::fromUtf8(c.oldPassword);
    dlg.findChild<QLineEdit*>(QStringLiteral("E_Stare"))->setText(old);
    dlg.findChild<QLineEdit*>(QStringLiteral("E_Nowe"))->setText(QString::fromUtf8(c.newPassword));
    dlg.findChild<QLineEdit*>(QStringLiteral("E_Powtorz"))->setText(QString::fromUtf8(c.repeated));
    // Anuluj makes newPassword give nothing even when every entry is right.
    dlg.findChild<QPushButton*>(QString::fromLatin1(c.save ? "B_Zapisz" : "B_Anuluj"))->click();
    const auto result = dlg.newPassword(c.stored);
    if (c.result) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, QString::fromUtf8(c.result));
    } else {
      EXPECT_FALSE(result.has_value()) << result.value_or(QString()).toStdString();
    }
  }
}

TEST_F(UserListTest, TheWindowsReadAsDesigned) {
  TForm_Zmiana_hasla change;
  EXPECT_EQ(change.windowTitle(), QStringLiteral("Zmiana hasła użytkownika"));
  for (auto [label, text] : {std::pair{"L_Stare", "Podaj stare hasło:"}, std::pair{"L_Nowe", "Podaj nowe:"},
                             std::pair{"L_Powtorz", "Powtórz nowe:"}})
    EXPECT_EQ(change.findChild<QLabel*>(QString::fromLatin1(label))->text(), QString::fromUtf8(text));
  EXPECT_EQ(change.findChild<QPushButton*>(QStringLiteral("B_Zapisz"))->text(), QStringLiteral("Zapisz"));
  EXPECT_EQ(change.findChild<QPushButton*>(QStringLiteral("B_Anuluj"))->text(), QStringLiteral("Anuluj"));
  for (const char* box : {"E_Stare", "E_Nowe", "E_Powtorz"}) {
    auto* e = change.findChild<QLineEdit*>(QString::fromLatin1(box));
    EXPECT_EQ(e->echoMode(), QLineEdit::Password) << box;
    // Beyond Password echo, the style must give '*' as the mask character in each of the three
    // boxes.
    EXPECT_EQ(e->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, e), int('*')) << box;
  }

  logIn(250, QStringLiteral("szef"));
  TForm_Lista_Uzytkow list(session_);
  EXPECT_EQ(list.windowTitle(), QStringLiteral("Lista użytkowników"));
  for (auto [label, text] : {std::pair{"L_Uzytkownik", "Użytkownik:"}, std::pair{"L_Nazwisko", "Nazwisko, imię:"},
                             std::pair{"L_Poziom", "Poziom uprawnień:"}})
    EXPECT_EQ(list.findChild<QLabel*>(QString::fromLatin1(label))->text(), QString::fromUtf8(text));
  EXPECT_EQ(list.findChild<QPushButton*>(QStringLiteral("B_Haslo"))->text(), QStringLiteral("Hasło"));
  EXPECT_EQ(list.findChild<QPushButton*>(QStringLiteral("B_Zamknij"))->text(), QStringLiteral("Zamknij"));
  auto* levels = list.findChild<QComboBox*>(QStringLiteral("DBComboBox_Poziom"));
  // Three choices in rising order; further down, index 1 stands for level 50 and index 2 for
  // szef's 250.
  ASSERT_EQ(levels->count(), 3);
  EXPECT_EQ(levels->itemText(0), QStringLiteral("tylko przegląd"));
  EXPECT_EQ(levels->itemText(1), QStringLiteral("operator"));
  EXPECT_EQ(levels->itemText(2), QStringLiteral("administrator"));
  EXPECT_NE(list.findChild<QWidget*>(QStringLiteral("DBNavigator1")), nullptr);
}

// The grid has the code, the name and the time of the last change; the
// password hash is in no column and no cell.
TEST_F(UserListTest, TheGridNeverShowsThePasswords) {
  logIn(250, QStringLiteral("szef"));
  TForm_Lista_Uzytkow list(session_);
  const QAbstractItemModel* m = list.findChild<QTableView*>(QStringLiteral("DBGrid1"))->model();
  // Only three columns: the password column is not in the model at all.
  ASSERT_EQ(m->columnCount(), 3);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Użytkownik:"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nazwisko, imię:"));
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Modyfikacja"));
  ASSERT_EQ(m->rowCount(), 4);
  QStringList codes;
  for (int r = 0; r < m->rowCount(); ++r) {
    codes.append(m->index(r, 0).data().toString());
    // Every cell is read in both display and edit roles, and none may hold "argon2", the text the
    // test takes as the sign of a hash.
    for (int c = 0; c < m->columnCount(); ++c)
      for (int role : {Qt::DisplayRole, Qt::EditRole})
        EXPECT_FALSE(m->index(r, c).data(role).toString().contains(QStringLiteral("argon2"))) << r << "," << c;
  }
  // Rows come in code order, with the capital "Adm" ahead of the lower-case codes.
  EXPECT_EQ(codes, (QStringList{"Adm", "kowal", "nowak", "szef"}));
  // The boxes show the logged user's record.
  EXPECT_EQ(list.findChild<QLineEdit*>(QStringLiteral("DBEdit_Kod"))->text(), QStringLiteral("szef"));
  EXPECT_EQ(list.findChild<QLineEdit*>(QStringLiteral("DBEdit_Nazwisko"))->text(), QStringLiteral("Szef Adam"));
  EXPECT_EQ(list.findChild<QComboBox*>(QStringLiteral("DBComboBox_Poziom"))->currentIndex(), 2);
}

// Up to level 100 nobody adds, deletes or changes another user, whether
// through the window's methods or its service, and the window hides and
// disables what they may not use.
TEST_F(UserListTest, UpToLevel100NobodyAddsDeletesOrChangesUsers) {
  // Levels 1, 50 and 100 span the refused range; 100 shows the limit includes 100 itself.
  for (int level : {1, 50, 100}) {
    SCOPED_TRACE(level);
    logIn(level, QStringLiteral("kowal"));
    TForm_Lista_Uzytkow list(session_);
    EXPECT_TRUE(list.findChild<QTableView*>(QStringLiteral("DBGrid1"))->isHidden());
    for (const char* name : {"DBEdit_Kod", "DBEdit_Nazwisko", "DBComboBox_Poziom", "DBNavigator1"})
      EXPECT_FALSE(list.findChild<QWidget*>(QString::fromLatin1(name))->isEnabled()) << name;
    // The boxes still show the logged user's own record although the grid is hidden.
    EXPECT_EQ(list.findChild<QLineEdit*>(QStringLiteral("DBEdit_Kod"))->text(), QStringLiteral("kowal"));

    const QStringList before = table();
    // Every confirmation is answered Yes, so a refusal below can only come from the level check.
    dialogs_.setFallback(Dialogs::Answer::Yes);
    const std::pair<const char*, std::function<bool()>> actions[] = {
        {"insert", [&] { return list.insertUser(); }},
        {"delete", [&] { return list.deleteUser(); }},
        {"code", [&] { return list.setCode(QStringLiteral("kowal2")); }},
        {"name", [&] { return list.setName(QStringLiteral("Inny")); }},
        {"level", [&] { return list.setLevelChoice(2); }},
        {"service insert", [&] { return list.list().insert(); }},
        {"service delete", [&] { return list.list().remove(); }},
        {"service level", [&] { return list.list().setLevel(250); }},
    };
    for (const auto& [what, action] : actions) {
      dialogs_.clear();
      // Each action, through the window or straight through its list service, must fail, show
      // kRefused exactly once and leave the dataset browsing, with no insert or edit pending.
      EXPECT_FALSE(action()) << what;
      EXPECT_EQ(dialogs_.texts(), QStringList{kRefused}) << what;
      EXPECT_EQ(users().state(), store::Dataset::State::Browse) << what;
    }
    // The whole table matches its earlier text, hashes and modification times included.
    EXPECT_EQ(table(), before);
  }
}

// Above 100: a new user gets a code, a name and an offered level; until it
// sets a password it logs in with an empty one. A duplicate code is
// refused and the insert stays for correction; 255 is never offered.
TEST_F(UserListTest, AnAdministratorAddsAUser) {
  logIn(250, QStringLiteral("szef"));
  TForm_Lista_Uzytkow list(session_);
  ASSERT_TRUE(list.insertUser());
  EXPECT_TRUE(list.setCode(QStringLiteral("nowy")));
  EXPECT_TRUE(list.setName(QStringLiteral("Nowy Jan")));
  // Choice 1 is stored as level 50, as the expected row shows.
  EXPECT_TRUE(list.setLevelChoice(1));
  // One minute past the fixed clock, which the new row's Modyfikacja must carry.
  clock_.advance(60'000);
  ASSERT_TRUE(list.postEdit()) << dialogs_.texts().join(QLatin1Char('\n')).toStdString();
  // The hash is read back from the row, so every other field is compared without recomputing it.
  EXPECT_TRUE(table().contains(
      QStringLiteral("nowy|Nowy Jan|%1|50|2024-05-06 07:09:00.000").arg(storedPassword(QStringLiteral("nowy")))))
      << table().join(QLatin1Char('\n')).toStdString();
  // With no password set yet, the empty password logs the new user in at the chosen level 50.
  const auto login = shell::users::checkLogin(users(), QStringLiteral("nowy"), QString());
  EXPECT_EQ(login.outcome, shell::users::LoginResult::Outcome::Accepted);
  EXPECT_EQ(login.level, 50);

  dialogs_.clear();
  ASSERT_TRUE(list.insertUser());
  list.setCode(QStringLiteral("kowal"));
  // "kowal" exists, so the post is refused with one box and the dataset stays in Insert; renaming
  // the code to "kowal2" then posts the same pending row.
  EXPECT_FALSE(list.postEdit());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Istnieje już użytkownik o podanym kodzie")});
  EXPECT_EQ(users().state(), store::Dataset::State::Insert);
  EXPECT_TRUE(list.setCode(QStringLiteral("kowal2")));
  EXPECT_TRUE(list.postEdit());

  dialogs_.clear();
  // Even level 250 may not hand out 255.
  EXPECT_FALSE(list.list().setLevel(255));
  EXPECT_EQ(dialogs_.texts(), QStringList{kRefused});
}

TEST_F(UserListTest, AUserChangesOnlyTheirOwnPassword) {
  logIn(50, QStringLiteral("kowal"));
  TForm_Lista_Uzytkow list(session_);
  const QString nowak = storedPassword(QStringLiteral("nowak"));

  // Refused or cancelled: nothing stored, and the user is told.
  list.askPassword = entering(QStringLiteral("tajne"), QStringLiteral("nowe"), QStringLiteral("inne"));
  // The repeated entry differs, so the dialog refuses: the user hears kNotChanged and the old
  // password still verifies.
  EXPECT_FALSE(list.changePassword());
  EXPECT_EQ(dialogs_.texts(), QStringList{kNotChanged});
  EXPECT_TRUE(verify(QStringLiteral("tajne"), storedPassword(QStringLiteral("kowal"))));

  dialogs_.clear();
  // One hour on; after the save the dataset's Modyfikacja text shows the new time to the second.
  clock_.advance(3'600'000);
  list.askPassword = entering(QStringLiteral("tajne"), QStringLiteral("nowe"), QStringLiteral("nowe"));
  // A successful change shows no box, and afterwards only the new password verifies.
  EXPECT_TRUE(list.changePassword());
  EXPECT_EQ(users().text(QStringLiteral("Modyfikacja")), QStringLiteral("2024-05-06 08:08:00"));
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(verify(QStringLiteral("nowe"), storedPassword(QStringLiteral("kowal"))));
  EXPECT_FALSE(verify(QStringLiteral("tajne"), storedPassword(QStringLiteral("kowal"))));

  // Another user's record, even with its old password known: refused
  // before anything is asked.
  stand(QStringLiteral("nowak"));
  // Must stay 0: changePassword on another user's record refuses before the dialog, and the
  // service's setPassword refuses as well, leaving nowak's hash as it was.
  int asked = 0;
  list.askPassword = entering(QStringLiteral("nowak-1"), QStringLiteral("x"), QStringLiteral("x"), &asked);
  dialogs_.clear();
  EXPECT_FALSE(list.changePassword());
  EXPECT_EQ(dialogs_.texts(), QStringList{kRefused});
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(list.list().setPassword(QStringLiteral("x")));
  EXPECT_EQ(storedPassword(QStringLiteral("nowak")), nowak);

  // An administrator changes it, knowing the old one.
  logIn(250, QStringLiteral("szef"));
  // A new window, built under the administrator's login.
  TForm_Lista_Uzytkow admin(session_);
  stand(QStringLiteral("nowak"));
  admin.askPassword = entering(QStringLiteral("nowak-1"), QStringLiteral("x"), QStringLiteral("x"));
  // The administrator still goes through the dialog with nowak's old password, and the change of
  // another user's password is accepted.
  EXPECT_TRUE(admin.changePassword());
  EXPECT_TRUE(verify(QStringLiteral("x"), storedPassword(QStringLiteral("nowak"))));
}

TEST_F(UserListTest, AdmCannotBeDeletedAnotherAdministratorCan) {
  // Even at 255, logged in as Adm itself, the Adm record cannot be deleted; with every
  // confirmation answered Yes, the refusal comes from the rule about Adm.
  logIn(255, QStringLiteral("Adm"));
  TForm_Lista_Uzytkow list(session_);
  dialogs_.setFallback(Dialogs::Answer::Yes);
  stand(QStringLiteral("Adm"));
  EXPECT_FALSE(list.deleteUser());
  EXPECT_TRUE(dialogs_.texts().contains(QStringLiteral("Nie można usunąć administratora !")));
  stand(QStringLiteral("szef"));
  // Another administrator's record is deleted; three rows remain with Adm still first.
  EXPECT_TRUE(list.deleteUser());
  const QStringList rows = table();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Adm|")));
  EXPECT_FALSE(rows.join(QLatin1Char('\n')).contains(QStringLiteral("szef")));
}

TEST_F(UserListTest, ClosingWithAPendingEditAsksWhetherToSaveIt) {
  logIn(250, QStringLiteral("szef"));
  // With "nowak" as the code the save hits the duplicate-code check, so the window stays open and
  // kowal's name is unchanged in the table.
  struct Case {
    const char* name;
    const char* code;
    Dialogs::Answer answer;
    bool closes;
    const char* stored;  // the name kowal has afterwards
  } cases[] = {
      {"yes saves", "kowal", Dialogs::Answer::Yes, true, "Zmieniony"},
      {"no drops", "kowal", Dialogs::Answer::No, true, "Kowalski Jan"},
      {"a refused save keeps the window", "nowak", Dialogs::Answer::Yes, false, "Kowalski Jan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TForm_Lista_Uzytkow list(session_);
    // Shown so that isVisible tells whether reject closed it.
    list.show();
    stand(QStringLiteral("kowal"));
    ASSERT_TRUE(list.setName(QStringLiteral("Zmieniony")));
    ASSERT_TRUE(list.setCode(QString::fromLatin1(c.code)));
    dialogs_.clear();
    dialogs_.script({c.answer});
    // With an edit pending, reject first asks a Yes/No question: Yes posts, No drops the edit, and
    // a failed post keeps the window open.
    list.reject();
    EXPECT_EQ(dialogs_.shown().value(0).text, QStringLiteral("Czy chcesz zapisać zmiany ?"));
    EXPECT_EQ(dialogs_.shown().value(0).kind, Dialogs::Kind::YesNo);
    EXPECT_EQ(list.isVisible(), !c.closes);
    EXPECT_EQ(dm_->database()
                  .scalar(QStringLiteral("SELECT \"Nazwisko_Imie\" FROM \"oper\" WHERE \"Kod_Oper\" = 'kowal'"))
                  .toString(),
              QString::fromUtf8(c.stored));
    // Drops whatever edit a kept window still holds and puts kowal's name back, then refreshes, so
    // the next case starts from the same row.
    list.cancelEdit();
    dm_->database().exec(
        QStringLiteral("UPDATE \"oper\" SET \"Nazwisko_Imie\" = 'Kowalski Jan' WHERE \"Kod_Oper\" = 'kowal'"));
    users().refresh();
  }
  // Without a pending edit nothing is asked.
  TForm_Lista_Uzytkow list(session_);
  list.show();
  dialogs_.clear();
  list.reject();
  EXPECT_TRUE(dialogs_.shown().isEmpty());
  // With nothing pending, reject asks nothing and closes the window.
  EXPECT_FALSE(list.isVisible());
}

}  // namespace
