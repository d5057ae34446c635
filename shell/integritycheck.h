#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace shell {

// The database check offered after a run that did not end properly: the
// engine's own integrity check, table by table, so the report says which
// tables are damaged. It only reads; repairing is the rebuild's business.
struct IntegrityReport {
  struct Table {
    QString name;
    QStringList problems;  // the engine's words, at most kMaxProblems
  };
  static constexpr int kMaxProblems = 20;

  QString database;  // the file checked
  QString failure;   // set when the check could not be made at all
  int tablesChecked = 0;
  QList<Table> damaged;

  bool ok() const { return failure.isEmpty() && damaged.isEmpty(); }
  // The Polish text shown to the user.
  QString text() const;
};

// Checks every table of the database file except `skipped` (compared
// without letter case): the users table is left out, as it is of the
// rebuild. A missing file is a failure, never created.
IntegrityReport checkIntegrity(const QString& databaseFile, const QStringList& skipped = {QStringLiteral("oper")});

// The database file the alias of this command line points at, as the data
// module will open it (a relative alias path belongs to the start-up
// directory); empty when the alias is not registered yet.
QString aliasDatabaseFile(const QStringList& arguments, const QString& startupDirectory, const QString& aliasFile = {});

}  // namespace shell
