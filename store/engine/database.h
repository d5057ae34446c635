#pragma once

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

#include "store/engine/fielddef.h"
#include "store/engine/storeerror.h"

namespace store {

// One database: a single SQLite file in a data directory, in WAL mode so a
// reader and the download's writer do not block each other. Every thread
// gets its own connection, opened on first use and closed when the thread
// ends; a table object can thus be used by the worker thread of a download
// while the windows wait for its completion.
class Database {
 public:
  static constexpr const char* kFileName = "kwz.sqlite";

  explicit Database(QString directory);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const QString& directory() const { return directory_; }
  // Points the database at another directory (the calling thread's
  // connection is closed; tables must be closed first).
  void setDirectory(const QString& directory);
  QString filePath() const;
  bool fileExists() const;

  // Kept for engines that take a password; the embedded engine has none.
  void setPassword(const QString& password) { password_ = password; }
  const QString& password() const { return password_; }

  // The calling thread's connection, opened (and the file created) on first
  // use. Throws StoreError when the file cannot be opened.
  QSqlDatabase connection();
  // Closes the calling thread's connection (the others close with their
  // threads, or with the Database).
  void closeConnection();
  // Closes every connection the calling thread opened, of any database. A
  // worker thread calls it before its work ends: left to the thread's exit,
  // they would be closed after the thread counts as finished, when the
  // program may already be tearing the engine down.
  static void closeThreadConnections();

  // Runs one statement with bound values; throws StoreError with the
  // engine's text (key violations as "Key violation.").
  QSqlQuery exec(const QString& sql, const QVariantList& binds = {}, const QString& table = {});
  // The first column of the first row, or an invalid QVariant when there
  // is no row (a null value reads as a valid, null QVariant).
  QVariant scalar(const QString& sql, const QVariantList& binds = {});
  // Runs a query and calls `row` for each row. The statement is prepared
  // once per thread and kept, so lookups repeated for every row of a grid
  // cost no new parse.
  void each(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row,
            const QString& table = {});

  bool tableExists(const QString& table);
  QStringList tableNames();
  // The table as it is now in the file (fields, key, indexes); cached until
  // the next structure change. Throws when the table does not exist.
  TableDef physicalTable(const QString& table);
  // The stored name of a table in its original letter case.
  QString storedTableName(const QString& table);
  void structureChanged();

  // The engine's error turned into the text the table events know.
  StoreError translate(const class QSqlError& error, const QString& table);

 private:
  QString connectionName() const;

  QString directory_;
  QString password_;
  QString id_;
  QMutex mutex_;
  QHash<QString, TableDef> tables_;  // lower-case name -> physical table
};

// Groups statements into one transaction on the calling thread's connection;
// rolled back unless commit() was called. An immediate transaction takes the
// write lock at once: a writer that must not fail half-way (an import)
// waits for another connection's commit up front instead of meeting it at
// its first write or at its own commit.
class Transaction {
 public:
  enum class Lock { Deferred, Immediate };
  explicit Transaction(Database& db, Lock lock = Lock::Deferred);
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool open_ = false;
};

}  // namespace store
