#include "shell/users.h"

#include <functional>

#include "common/clock.h"
#include "common/dialogs.h"
#include "shell/permissions.h"
#include "shell/session.h"
#include "shell/storestep.h"
#include "store/access/passwords.h"
#include "store/engine/dataset.h"

namespace shell::users {

namespace {

const QString kCode = QStringLiteral("Kod_Oper");
const QString kName = QStringLiteral("Nazwisko_Imie");
const QString kPassword = QStringLiteral("Haslo");
const QString kLevel = QStringLiteral("Uprawnienia");
const QString kModified = QStringLiteral("Modyfikacja");

constexpr int kOffered[] = {kViewOnly, kOperator, kAdministrator};

// Made once, before the first check, so that the first refusal of an
// unknown code does not cost a hash more than a wrong password does.
const QString& standInHash() {
  static const QString hash = store::passwords::hash(QStringLiteral("no user has this password"));
  return hash;
}

// Runs a change of the users table: false when the table's events refused
// it (they said why) or the store failed (said here).
bool changed(const std::function<void()>& change) {
  try {
    return storeStep(change, Dialogs::Kind::Warning);
  } catch (const store::Aborted&) {
    return false;
  }
}

bool editing(const store::Dataset& t) {
  return t.state() == store::Dataset::State::Edit || t.state() == store::Dataset::State::Insert;
}

}  // namespace

QString wrongLoginText() { return QStringLiteral("Niewłaściwy kod operatora lub hasło !"); }
QString passwordNotChangedText() { return QStringLiteral("Hasło nie zostało zmienione !"); }
QString saveChangesQuestion() { return QStringLiteral("Czy chcesz zapisać zmiany ?"); }

QStringList levelTexts() {
  return {QStringLiteral("tylko przegląd"), QStringLiteral("operator"), QStringLiteral("administrator")};
}

int levelOfChoice(int index) { return index >= 0 && index < int(std::size(kOffered)) ? kOffered[index] : 0; }

int choiceOfLevel(int level) {
  for (int i = 0; i < int(std::size(kOffered)); ++i)
    if (kOffered[i] == level) return i;
  return -1;
}

LoginResult checkLogin(store::Dataset& users, const QString& code, const QString& password) {
  const QString& standIn = standInHash();
  LoginResult r;
  try {
    // The field keeps only its width of a longer code, so the match is
    // confirmed on the whole text.
    const bool found = !code.isEmpty() && users.locate({kCode}, {code}) && users.text(kCode) == code;
    const QString stored = found ? users.text(kPassword) : QString();
    if (found && store::passwords::isHash(stored)) {
      if (store::passwords::verify(password, stored)) {
        r.outcome = LoginResult::Outcome::Accepted;
        r.level = users.asInt(kLevel);
      }
    } else {
      store::passwords::verify(password, standIn);
    }
  } catch (const store::StoreError& e) {
    r.outcome = LoginResult::Outcome::LookupFailed;
    r.error = e.text();
  }
  return r;
}

std::optional<QString> acceptedPassword(const PasswordEntry& entry, const QString& storedHash) {
  if (!entry.saved || entry.newPassword != entry.repeated) return std::nullopt;
  if (!store::passwords::verify(entry.oldPassword, storedHash)) return std::nullopt;
  return entry.newPassword;
}

UserList::UserList(store::Dataset& users, int loggedLevel, QString loggedCode)
    : users_(users), level_(loggedLevel), code_(std::move(loggedCode)) {}

bool UserList::canEdit() const { return permissions::canEditUsers(level_); }

bool UserList::gotoLoggedUser() {
  return !code_.isEmpty() && users_.locate({kCode}, {code_}) && users_.text(kCode) == code_;
}

bool UserList::insert() {
  if (!permissions::require(canEdit())) return false;
  if (!post()) return false;  // a refused pending edit stays for correction
  try {
    users_.insert();
    users_.setValue(kLevel, kViewOnly);
    users_.setValue(kPassword, store::passwords::hash(QString()));
  } catch (const store::Aborted&) {
    return false;
  } catch (const store::StoreError& e) {
    users_.cancel();
    Dialogs::current().warning(e.text());
    return false;
  }
  return editing(users_);
}

bool UserList::remove() {
  if (!permissions::require(canEdit())) return false;
  return changed([this] { users_.remove(); });
}

bool UserList::setCode(const QString& code) {
  if (!permissions::require(canEdit())) return false;
  return setField(kCode, code);
}

bool UserList::setName(const QString& name) {
  if (!permissions::require(canEdit())) return false;
  return setField(kName, name);
}

bool UserList::setLevel(int level) {
  if (!permissions::require(canEdit() && choiceOfLevel(level) >= 0)) return false;
  return setField(kLevel, level);
}

bool UserList::setField(const QString& field, const QVariant& value) {
  return changed([&] {
           users_.edit();
           users_.setValue(field, value);
         }) &&
         // The table's events cancel a change the built-in administrator
         // may not undergo; the edit is then over.
         editing(users_);
}

void UserList::stamp() { users_.setDateTime(kModified, Clock::current().now()); }

bool UserList::post() {
  if (!editing(users_)) return true;
  return changed([this] {
    if (users_.modified()) stamp();
    users_.post();
  });
}

void UserList::cancel() { users_.cancel(); }

bool UserList::pending() const { return editing(users_) && users_.modified(); }

bool UserList::mayChangePassword() const {
  if (users_.isEmpty()) return false;
  return canEdit() ||
         (!code_.isEmpty() && users_.state() == store::Dataset::State::Browse && users_.text(kCode) == code_);
}

QString UserList::storedPassword() const { return users_.isEmpty() ? QString() : users_.text(kPassword); }

bool UserList::setPassword(const QString& password) {
  if (!permissions::require(mayChangePassword())) return false;
  try {
    users_.edit();
    users_.setValue(kPassword, store::passwords::hash(password));
    stamp();
    users_.post();
  } catch (const store::Aborted&) {
    users_.cancel();
    return false;
  } catch (const store::StoreError& e) {
    // A pending insert of a record the table refuses (a duplicate code)
    // stays for correction, as after Enter.
    Dialogs::current().warning(e.text());
    return false;
  }
  return true;
}

}  // namespace shell::users
