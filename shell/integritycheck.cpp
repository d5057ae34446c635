#include "shell/integritycheck.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "store/access/aliases.h"
#include "store/engine/database.h"

namespace shell {

namespace {

// Double quotes inside a name are doubled so that any table name forms a valid quoted identifier:
// a"b becomes "a""b".
QString quotedName(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// A connection of its own, gone when the check ends (the data module is
// not open yet when the check runs at start-up).
class Connection {
 public:
  explicit Connection(const QString& file) {
    // The atomic counter gives each connection a distinct name, so checks made one after another,
    // or on different threads, never share a registered connection.
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("kwz_integrity_%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(file);
    if (!db.open()) error_ = db.lastError().text();
  }
  ~Connection() {
    { QSqlDatabase::database(name_, false).close(); }
    QSqlDatabase::removeDatabase(name_);
  }
  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
  const QString& error() const { return error_; }

 private:
  QString name_;
  QString error_;
};

}  // namespace

IntegrityReport checkIntegrity(const QString& databaseFile, const QStringList& skipped) {
  IntegrityReport report;
  report.database = databaseFile;
  if (!QFileInfo(databaseFile).isFile()) {
    report.failure = QStringLiteral("Brak pliku bazy danych: %1").arg(QDir::toNativeSeparators(databaseFile));
    return report;
  }
  Connection connection(databaseFile);
  if (!connection.error().isEmpty()) {
    report.failure = connection.error();
    return report;
  }
  QSqlQuery query(connection.db());
  QStringList tables;
  if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                 "ORDER BY name"))) {
    report.failure = query.lastError().text();
    return report;
  }
  while (query.next()) tables << query.value(0).toString();
  for (const QString& table : tables) {
    // A skipped table is not counted in tablesChecked.
    if (skipped.contains(table, Qt::CaseInsensitive)) continue;
    ++report.tablesChecked;
    IntegrityReport::Table result{table, {}};
    if (!query.exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(quotedName(table)))) {
      result.problems << query.lastError().text();
    } else {
      while (query.next()) {
        const QString line = query.value(0).toString();
        // A sound table answers with a single "ok" line; every other line is a problem, kept up to
        // kMaxProblems.
        if (line == QLatin1String("ok")) continue;
        if (result.problems.size() < IntegrityReport::kMaxProblems) result.problems << line;
      }
    }
    if (!result.problems.isEmpty()) report.damaged << result;
  }
  return report;
}

QString IntegrityReport::text() const {
  if (!failure.isEmpty()) return QStringLiteral("Nie można zweryfikować bazy danych:\r\n") + failure;
  if (damaged.isEmpty())
    return QStringLiteral("Weryfikacja bazy danych zakończona.\r\nSprawdzone tabele: %1, nie znaleziono błędów.")
        .arg(tablesChecked);
  QString t = QStringLiteral("Weryfikacja bazy danych zakończona.\r\nSprawdzone tabele: %1, uszkodzone: %2")
                  .arg(tablesChecked)
                  .arg(damaged.size());
  // Only the first problem of each table is shown; the rest stay in the report.
  for (const Table& table : damaged)
    t += QStringLiteral("\r\n") + table.name + QStringLiteral(": ") + table.problems.first();
  t += QStringLiteral("\r\nUszkodzone tabele naprawia przebudowa bazy.");
  return t;
}

QString aliasDatabaseFile(const QStringList& arguments, const QString& startupDirectory, const QString& aliasFile) {
  const store::aliases::AliasRegistry registry(aliasFile.isEmpty() ? store::aliases::AliasRegistry::defaultFile()
                                                                   : aliasFile);
  const QString path = registry.path(store::aliases::aliasFromArguments(arguments));
  if (path.isEmpty()) return {};
  // absoluteFilePath resolves a relative alias path against the start-up directory and leaves an
  // absolute one as it is; the fixed database file name is then appended.
  return QDir(QDir(startupDirectory).absoluteFilePath(path)).filePath(QString::fromLatin1(store::Database::kFileName));
}

}  // namespace shell
