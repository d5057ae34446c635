/*
 * TableUtility makes its own Database connection on first use and keeps it until the destructor
 * closes it. Every public call first goes through openError, which looks for the file, makes the
 * connection once and probes it with a query. counter, repairCounter, properties and compact then
 * work through that one connection. statusText gives the Polish texts of the verification
 * statuses.
 */
#include "store/tableutil/tableutil.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include "store/engine/database.h"
#include "store/tableutil/tabledefinition.h"

namespace store::tableutil {

// Made absolute once, so a later change of the working directory does not move the database.
TableUtility::TableUtility(const QString& dataDirectory) : directory_(QDir(dataDirectory).absolutePath()) {}

TableUtility::~TableUtility() {
  if (db_) db_->closeConnection();
}

QString TableUtility::openError() {
  const QString file = QDir(directory_).filePath(QString::fromLatin1(Database::kFileName));
  // Checked on every call, before any connection is made, so a file taken away later is reported
  // by the next call.
  if (!QFileInfo(file).isFile()) return QStringLiteral("Brak pliku bazy danych: %1").arg(QDir::toNativeSeparators(file));
  if (!db_) db_ = std::make_unique<Database>(directory_);
  try {
    db_->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  } catch (const StoreError& e) {
    return QStringLiteral("Nie można otworzyć bazy danych %1:\r\n%2").arg(QDir::toNativeSeparators(file), e.text());
  }
  return {};
}

QStringList TableUtility::tables() {
  // Any open error gives an empty list, the same as a database without tables.
  if (!openError().isEmpty()) return {};
  return db_->tableNames();
}

QString TableUtility::sideTableName(const QString& table) { return table + QStringLiteral("_keyviol"); }

Counter TableUtility::counter(const QString& table) {
  Counter c;
  if (const QString why = openError(); !why.isEmpty()) throw StoreError(why);
  const TableDef def = db_->physicalTable(table);
  const FieldDef* key = autoIncrementField(def);
  // Without an automatic key hasCounter stays false, so behind() is false.
  if (!key) return c;
  c.hasCounter = true;
  // A table with no sequence row reads as 0; with largest key 12 the counter is then behind.
  c.counter = db_->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {def.name}).toLongLong();
  c.largestKey = db_->scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(quoted(key->name), quoted(def.name)))
                     .toLongLong();
  return c;
}

Counter TableUtility::repairCounter(const QString& table) {
  const Counter before = counter(table);
  if (!before.behind()) return before;
  // The name as the database keeps it, since sqlite_sequence is looked up by exact name.
  const QString name = db_->storedTableName(table);
  Transaction tx(*db_, Transaction::Lock::Immediate);
  // For example, a counter of 5 with largest key 12 becomes 12; the value is read back afterwards
  // to report what was stored.
  setCounterAtLeast(*db_, name, before.largestKey);
  tx.commit();
  return counter(table);
}

Properties TableUtility::properties(const QString& table) {
  if (const QString why = openError(); !why.isEmpty()) throw StoreError(why);
  const TableDef def = db_->physicalTable(table);
  Properties p;
  p.fields = static_cast<int>(def.fields.size());
  for (const FieldDef& f : def.fields) {
    p.recordSize += storedWidth(f);
    if (f.required) ++p.validityChecks;
  }
  // The primary key counts as one more: two indexes and a key make 3.
  p.indexes = static_cast<int>(def.indexes.size()) + (def.primaryKey.isEmpty() ? 0 : 1);
  QSqlQuery fk = db_->exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(quoted(def.name)));
  while (fk.next()) ++p.references;
  p.structureVersion = db_->scalar(QStringLiteral("PRAGMA schema_version")).toInt();
  p.codePage = db_->scalar(QStringLiteral("PRAGMA encoding")).toString();
  p.blockSize = db_->scalar(QStringLiteral("PRAGMA page_size")).toInt();
  p.tableVersion = QStringLiteral("SQLite %1").arg(db_->scalar(QStringLiteral("SELECT sqlite_version()")).toString());
  return p;
}

bool TableUtility::compact(QString* error) {
  if (const QString why = openError(); !why.isEmpty()) {
    if (error) *error = why;
    return false;
  }
  try {
    db_->exec(QStringLiteral("VACUUM"));
  } catch (const StoreError& e) {
    if (error) *error = e.text();
    return false;
  }
  return true;
}

QString statusText(Status status) {
  switch (status) {
    case Status::NoErrors:
      return QStringLiteral("Weryfikacja - sukces. Tabela bez błędów.");
    case Status::Complete:
      return QStringLiteral("Weryfikacja kompletna. Tabela ma błędy: należy ją przebudować.");
    case Status::NotCompleted:
      return QStringLiteral("Weryfikacja nie może być ukończona: tabela jest uszkodzona, należy ją przebudować.");
    case Status::RebuildByHand:
      return QStringLiteral("Weryfikacja zakończona błędem. Tabela musi być przebudowana ręcznie.");
    case Status::CannotRebuild:
      return QStringLiteral("Weryfikacja zakończona błędem. Tabela nie może być przebudowana.");
  }
  // Any value outside the listed statuses gets this general text.
  return QStringLiteral("Weryfikacja zakończona błędem.");
}

}  // namespace store::tableutil
