#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace store {
class Dataset;
}

// The users table as the login and the user list use it, without windows:
// who may log in, who may change what, and when a password is changed.
namespace shell::users {

// The texts the user reads.
QString wrongLoginText();          // "Niewłaściwy kod operatora lub hasło !"
QString passwordNotChangedText();  // "Hasło nie zostało zmienione !"
QString saveChangesQuestion();     // "Czy chcesz zapisać zmiany ?"

// The levels the user list offers, in the order of its drop-down; the
// built-in administrator's 255 is never offered.
QStringList levelTexts();      // "tylko przegląd", "operator", "administrator"
int levelOfChoice(int index);  // 1, 50, 250; 0 for no choice
int choiceOfLevel(int level);  // the drop-down index, -1 for a level not offered

// The login of one code and password.
struct LoginResult {
  enum class Outcome {
    Accepted,      // level holds the user's level; the table stands on the user
    Refused,       // unknown code or wrong password: the caller cannot tell which
    LookupFailed,  // the table could not be searched; error holds the engine's text
  };
  Outcome outcome = Outcome::Refused;
  int level = 0;
  QString error;
};
// Finds the user by the exact code and checks the typed password against
// the stored hash. An unknown code, or a user without a password hash, is
// checked against a hash of our own, so that every refusal costs the same
// time and the time taken does not tell which codes exist.
LoginResult checkLogin(store::Dataset& users, const QString& code, const QString& password);

// What the password change dialog was given.
struct PasswordEntry {
  bool saved = false;  // closed with "Zapisz"
  QString oldPassword;
  QString newPassword;
  QString repeated;
};
// The new password when the change is accepted: saved, the old password
// matches the stored hash, both new entries equal (an empty password is
// allowed). Nothing otherwise.
std::optional<QString> acceptedPassword(const PasswordEntry& entry, const QString& storedHash);

// The users table under a logged user's level. Every action that changes
// another user checks the level here, whatever window or key asked for it;
// a refusal shows the permissions' text and changes nothing.
class UserList {
 public:
  UserList(store::Dataset& users, int loggedLevel, QString loggedCode);

  store::Dataset& table() { return users_; }
  bool canEdit() const;  // adding, deleting, changing code, name or level
  // The logged user's own record, where the table is to stand when the
  // list opens; false when there is none (under "/AUTOSTART").
  bool gotoLoggedUser();

  // Above 100 only. A new user gets the lowest level and the hash of an
  // empty password, so it logs in with an empty password until it sets one.
  bool insert();
  // Above 100 only. The table's events refuse "Adm".
  bool remove();
  bool setCode(const QString& code);
  bool setName(const QString& name);
  bool setLevel(int level);  // only the levels offered

  // Posts a pending edit with the time of the change; a refusal of the table (a duplicate code) is
  // shown and the edit stays pending for correction.
  bool post();
  void cancel();
  bool pending() const;

  // Administrators may change anybody's password (knowing the old one);
  // others only their own.
  bool mayChangePassword() const;
  QString storedPassword() const;
  // Stores the hash of `password` in the current record and posts it.
  bool setPassword(const QString& password);

 private:
  bool setField(const QString& field, const QVariant& value);
  void stamp();

  store::Dataset& users_;
  int level_;
  QString code_;
};

}  // namespace shell::users
