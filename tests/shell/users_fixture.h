/*
 * Sets up the users tests on the base module fixture: the constructor fixes the clock, opens the
 * module and points a session at it. The helpers write the "oper" table straight through SQL, with
 * passwords hashed by passwords::hash, then refresh the users dataset so it sees the change.
 * table() dumps every row for before-and-after comparison.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QStringList>
#include <memory>

#include "common/clock.h"
#include "common/dialogs.h"
#include "shell/session.h"
#include "store/access/passwords.h"
#include "store/module/datamodule1.h"
#include "tests/store/storefixture.h"

namespace shell_testing {

// A data module on a fresh data directory (whose "Adm" has no password yet),
// a fixed clock, scripted boxes and a session over the module.
class UsersTest : public store_testing::ModuleTest {
 protected:
  UsersTest() {
    clock_.setNow(DateTime::fromParts(2024, 5, 6, 7, 8).value());
    open();
    session_.startupDirectory = dir_.path();
    // session_ is declared in this class, so it is destroyed before the base's dm_ and its raw
    // pointer never outlives the module.
    session_.dataModule = dm_.get();
  }

  store::Dataset& users() { return *dm_->Tab_Haslo; }

  void addUser(const QString& code, int level, const QString& password, const QString& name = {}) {
    // An empty name is written as NULL, not as an empty string.
    dm_->database().exec(QStringLiteral("INSERT INTO \"oper\" (\"Kod_Oper\", \"Nazwisko_Imie\", \"Haslo\", "
                                        "\"Uprawnienia\") VALUES (?, ?, ?, ?)"),
                         {code, name.isEmpty() ? QVariant() : QVariant(name), store::passwords::hash(password), level});
    // The insert goes around the dataset, so without the refresh Tab_Haslo would not see the new
    // row.
    users().refresh();
  }
  void setPassword(const QString& code, const QString& password) {
    dm_->database().exec(QStringLiteral("UPDATE \"oper\" SET \"Haslo\" = ? WHERE \"Kod_Oper\" = ?"),
                         {store::passwords::hash(password), code});
    users().refresh();
  }
  QString storedPassword(const QString& code) {
    return dm_->database()
        .scalar(QStringLiteral("SELECT \"Haslo\" FROM \"oper\" WHERE \"Kod_Oper\" = ?"), {code})
        .toString();
  }
  // The whole table as text, to show that a refused action changed nothing.
  QStringList table() {
    QStringList rows;
    QSqlQuery q = dm_->database().exec(QStringLiteral(
        "SELECT \"Kod_Oper\", \"Nazwisko_Imie\", \"Haslo\", \"Uprawnienia\", \"Modyfikacja\" FROM \"oper\" "
        "ORDER BY \"Kod_Oper\""));
    while (q.next()) {
      QStringList fields;
      // Five fields joined by '|', as code|name|hash|level|stamp, the shape the insert test
      // searches for.
      for (int i = 0; i < 5; ++i) fields.append(q.value(i).toString());
      rows.append(fields.join(QLatin1Char('|')));
    }
    return rows;
  }
  void logIn(int level, const QString& code) {
    // Sets who is logged in directly, with no login check.
    session_.level = level;
    session_.userCode = code;
  }

  shell::Session session_;
};

}  // namespace shell_testing
