#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <optional>

#include "common/clock.h"
#include "store/engine/database.h"
#include "store/schema/ddl.h"
#include "store/tableutil/tabledefinition.h"
#include "store/tableutil/tableutil.h"

namespace store::tableutil {

namespace {

// Rows are read out in runs of this many; a run that meets a damaged page
// is split in halves down to single rows, so the damage costs only the rows
// that really lie on it.
constexpr qint64 kRun = 512;
// Rowids tried one by one after a run met damage; further on a damaged
// stretch is passed over as a whole.
constexpr qint64 kOneByOne = 4096;
// Read-outs spoilt by another program's commits before the rebuild gives up.
constexpr int kAttempts = 3;
constexpr const char* kSchema = "kwz_rebuild";
constexpr const char* kRowid = "__rowid";

// How far `at` lies from `low` to `high`; the bounds of a damaged table
// may make no sense, the percent always does.
int percentOf(qint64 at, qint64 low, qint64 high) {
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  const double done = (static_cast<double>(at) - static_cast<double>(low)) / span;
  if (!(span > 0) || !std::isfinite(done)) return 0;
  return static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
}

QString columnList(const TableDef& def) {
  QStringList cols;
  for (const auto& f : def.fields) cols.append(quoted(f.name));
  return cols.join(QLatin1String(", "));
}

class Rebuilder {
 public:
  Rebuilder(Database& db, QString directory, const TableDef& physical, const Progress& progress)
      : db_(db), directory_(std::move(directory)), physical_(physical), target_(rebuiltDefinition(physical)),
        columns_(columnList(physical)), progress_(progress) {}

  Rebuild run() {
    tempFile_ = QDir(directory_).filePath(QString::fromLatin1(Database::kFileName) + QStringLiteral(".rebuild"));
    // Our own file, left by a rebuild that was cut off; never anyone else's.
    QFile::remove(tempFile_);
    QFile::remove(tempFile_ + QStringLiteral("-journal"));
    try {
      db_.exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(QString::fromLatin1(kSchema)), {tempFile_});
    } catch (const StoreError& e) {
      result_.error = QStringLiteral("Nie można założyć pliku roboczego przebudowy: %1").arg(e.text());
      return result_;
    }
    try {
      // The rows are read out before the write lock is taken (a read that
      // meets damage inside a write transaction spoils the transaction), so
      // a commit by another program in between would be lost: it is seen
      // under the lock and the rows read out again.
      for (int attempt = 1;; ++attempt) {
        const qint64 seen = dataVersion();
        readOut();
        if (replace(seen)) break;
        if (attempt == kAttempts)
          throw StoreError(QStringLiteral("tabelę zmieniał w tym czasie inny program (zamknij wkwz i arc_kwz)"));
      }
      result_.ok = true;
    } catch (const StoreError& e) {
      result_.error = QStringLiteral("Przebudowa tabeli %1 nie powiodła się, tabela pozostała bez zmian: %2")
                          .arg(physical_.name, e.text());
    }
    try {
      db_.exec(QStringLiteral("DETACH DATABASE %1").arg(QString::fromLatin1(kSchema)));
    } catch (const StoreError&) {
      // Detached with the connection at the latest; the file goes below.
    }
    QFile::remove(tempFile_);
    QFile::remove(tempFile_ + QStringLiteral("-journal"));
    db_.structureChanged();
    return result_;
  }

 private:
  QString from() const { return QStringLiteral("main.") + quoted(physical_.name); }
  QString rows() const { return QString::fromLatin1(kSchema) + QStringLiteral(".rows"); }

  void report(int percent) {
    if (progress_) progress_(Phase::Rebuild, std::clamp(percent, 0, 100));
  }

  // Whether a read starting at `rowid` gets through: a row, no row, or
  // damage on the way.
  enum class Probe { Row, None, Damaged };
  Probe probe(qint64 rowid) {
    try {
      const QVariant v = db_.scalar(
          QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT 1").arg(from()), {rowid});
      return v.isValid() ? Probe::Row : Probe::None;
    } catch (const StoreError&) {
      return Probe::Damaged;
    }
  }

  // The span of rowids to walk. The engine's own answers where the damage
  // lets it give them; otherwise the first power of two that a read gets
  // past with nothing beyond it.
  std::pair<qint64, qint64> span() {
    qint64 low = 1;  // rows the engine numbers itself start at 1
    try {
      const QVariant v = db_.scalar(QStringLiteral("SELECT min(rowid) FROM %1").arg(from()));
      if (v.isValid() && !v.isNull()) low = std::min(low, v.toLongLong());
    } catch (const StoreError&) {
    }
    try {
      const QVariant v = db_.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(from()));
      if (v.isValid()) return {low, v.isNull() ? low - 1 : v.toLongLong()};
    } catch (const StoreError&) {
    }
    qint64 high = 1;
    while (high < std::numeric_limits<qint64>::max() / 2 && probe(high) != Probe::None) high *= 2;
    return {low, high};
  }

  // Rows already read out are read again by a later walk over them: the
  // copy replaces them, never doubles them.
  qint64 copy(const QString& where, const QVariantList& binds) {
    return db_
        .exec(QStringLiteral("INSERT OR REPLACE INTO %1 SELECT rowid, %2 FROM %3 WHERE %4")
                  .arg(rows(), columns_, from(), where),
              binds)
        .numRowsAffected();
  }

  // The next run of rows from `first` on, read out: the last rowid read,
  // first - 1 when there is none beyond, nothing when damage stops the run.
  std::optional<qint64> walk(qint64 first) {
    try {
      const QString run = QStringLiteral("rowid >= ? ORDER BY rowid LIMIT %1").arg(kRun);
      if (copy(run, {first}) == 0) return first - 1;
      return db_.scalar(QStringLiteral("SELECT max(rowid) FROM (SELECT rowid FROM %1 WHERE %2)").arg(from(), run),
                        {first})
          .toLongLong();
    } catch (const StoreError&) {
      return std::nullopt;
    }
  }

  // Rows one by one where a run met damage: a range that fails is split in
  // halves down to single rows.
  void copyRange(qint64 first, qint64 end) {
    try {
      copy(QStringLiteral("rowid >= ? AND rowid < ?"), {first, end});
    } catch (const StoreError&) {
      if (end - first == 1) {
        ++result_.rowsUnreadable;
        return;
      }
      const qint64 middle = first + (end - first) / 2;
      copyRange(first, middle);
      copyRange(middle, end);
    }
  }

  // Where the rows go on after damage met by the run from `damaged`: runs
  // tried ever further on until one gets through, then the first start
  // between that gets through too. Nothing when no run beyond gets through.
  std::optional<qint64> pastDamage(qint64 damaged) {
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    qint64 failed = damaged;
    qint64 through = 0;
    const qint64 room = damaged < 0 ? kLast : kLast - damaged;
    for (qint64 step = 1;; step = step > kLast / 2 ? kLast : step * 2) {
      const qint64 at = step >= room ? kLast : damaged + step;
      if (walk(at)) {
        through = at;
        break;
      }
      failed = at;
      if (at == kLast) return std::nullopt;
    }
    while (through - failed > 1) {
      const qint64 middle = failed + (through - failed) / 2;
      if (walk(middle)) through = middle;
      else failed = middle;
    }
    return through;
  }

  void readOut() {
    QStringList cols{QStringLiteral("%1 INTEGER PRIMARY KEY").arg(quoted(QString::fromLatin1(kRowid)))};
    for (const auto& f : physical_.fields) cols.append(quoted(f.name));  // untyped: every value as it was
    db_.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(rows()));
    db_.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(rows(), cols.join(QLatin1String(", "))));
    result_.rowsUnreadable = 0;
    const auto [low, high] = span();
    qint64 next = low;
    for (;;) {
      report(percentOf(next, low, high));
      if (const auto last = walk(next)) {
        if (*last < next) break;  // no row beyond
        next = *last + 1;
        continue;
      }
      const auto resume = pastDamage(next);
      // The rows between the run's start and the damage, one by one; a
      // wide damaged stretch is passed over, not tried rowid by rowid.
      const qint64 oneByOneEnd =
          next > std::numeric_limits<qint64>::max() - kOneByOne ? std::numeric_limits<qint64>::max() : next + kOneByOne;
      copyRange(next, resume ? std::min(*resume, oneByOneEnd) : oneByOneEnd);
      if (!resume) break;
      next = *resume;
    }
    report(100);
  }

  // The damaged table away, the fresh one in its place, in one transaction:
  // a failure leaves the table as it was.
  // The engine's count of commits by other connections.
  qint64 dataVersion() { return db_.scalar(QStringLiteral("PRAGMA main.data_version")).toLongLong(); }

  // False, with nothing changed, when another connection committed since
  // `seen`.
  bool replace(qint64 seen) {
    qint64 handedOut = 0;
    try {
      handedOut = db_.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {physical_.name})
                      .toLongLong();
    } catch (const StoreError&) {
    }
    {
      Transaction tx(db_, Transaction::Lock::Immediate);
      if (dataVersion() != seen) return false;
      bool dropped = false;
      try {
        db_.exec(QStringLiteral("DROP TABLE %1").arg(from()));
        dropped = true;
      } catch (const StoreError&) {
        // Dropping walks the table's pages to free them, and a damaged page
        // stops it. The table's description is taken out of the schema
        // instead (below); its pages stay unused until the file is compacted.
      }
      if (dropped) {
        fill(handedOut);
        tx.commit();
        return true;
      }
    }
    Transaction tx(db_, Transaction::Lock::Immediate);
    if (dataVersion() != seen) return false;
    const int version = db_.scalar(QStringLiteral("PRAGMA schema_version")).toInt();
    db_.exec(QStringLiteral("PRAGMA writable_schema = ON"));
    struct Off {
      Database& db;
      ~Off() {
        try {
          db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        } catch (const StoreError&) {
        }
      }
    } off{db_};
    db_.exec(QStringLiteral("DELETE FROM main.sqlite_master WHERE tbl_name = ?"), {physical_.name});
    // A new version number makes every connection read the schema afresh.
    db_.exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    fill(handedOut);
    tx.commit();
    result_.descriptionRemoved = true;
    return true;
  }

  void fill(qint64 handedOut) {
    db_.structureChanged();
    for (const QString& statement : ddl::createStatements(target_)) db_.exec(statement);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(from(), columns_, rows());
    const QString order = QStringLiteral(" ORDER BY %1").arg(quoted(QString::fromLatin1(kRowid)));
    try {
      result_.rowsCopied = db_.exec(insert + order).numRowsAffected();
    } catch (const StoreError&) {
      // Some row breaks a key: row by row, the refused ones kept aside.
      QList<qint64> ids;
      db_.each(QStringLiteral("SELECT %1 FROM %2").arg(quoted(QString::fromLatin1(kRowid)), rows()) + order, {},
               [&ids](const QSqlQuery& q) { ids.append(q.value(0).toLongLong()); });
      const QString one = QStringLiteral(" WHERE %1 = ?").arg(quoted(QString::fromLatin1(kRowid)));
      for (const qint64 id : ids) {
        try {
          db_.exec(insert + one, {id});
          ++result_.rowsCopied;
        } catch (const StoreError&) {
          keepAside(id, one);
        }
      }
    }
    if (const FieldDef* key = autoIncrementField(target_)) {
      const qint64 largest =
          db_.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(quoted(key->name), from())).toLongLong();
      // Numbers handed out before stay handed out.
      setCounterAtLeast(db_, physical_.name, std::max(handedOut, largest));
    }
  }

  void keepAside(qint64 id, const QString& one) {
    if (result_.sideTable.isEmpty()) result_.sideTable = sideTable();
    db_.exec(QStringLiteral("INSERT INTO main.%1 (%2, \"Odrzucony\") SELECT %2, ? FROM %3")
                     .arg(quoted(result_.sideTable), columns_, rows()) +
                 one,
             {Clock::current().now().dateTimeText(), id});
    ++result_.rowsRefused;
  }

  // The side table of refused rows: the table's columns without any key,
  // and when each row was set aside. One left by an earlier rebuild is
  // added to when it still has the same columns.
  QString sideTable() {
    const QString base = TableUtility::sideTableName(physical_.name);
    for (int n = 1;; ++n) {
      const QString name = n == 1 ? base : base + QString::number(n);
      if (!db_.tableExists(name)) {
        QStringList cols;
        for (const auto& f : physical_.fields) cols.append(quoted(f.name));
        cols.append(QStringLiteral("\"Odrzucony\" TEXT"));
        db_.exec(QStringLiteral("CREATE TABLE main.%1 (%2)").arg(quoted(name), cols.join(QLatin1String(", "))));
        return name;
      }
      const TableDef have = db_.physicalTable(name);
      bool fits = have.field(QStringLiteral("Odrzucony")) != nullptr;
      for (const auto& f : physical_.fields) fits = fits && have.field(f.name) != nullptr;
      if (fits) return name;
    }
  }

  Database& db_;
  QString directory_;
  TableDef physical_;
  TableDef target_;
  QString columns_;
  const Progress& progress_;
  QString tempFile_;
  Rebuild result_;
};

}  // namespace

Rebuild TableUtility::rebuild(const QString& table, const Progress& progress) {
  Rebuild r;
  if (const QString why = openError(); !why.isEmpty()) {
    r.error = why;
    return r;
  }
  TableDef physical;
  try {
    const QString name = db_->storedTableName(table);
    if (name.isEmpty()) {
      r.error = QStringLiteral("Brak tabeli %1").arg(table);
      return r;
    }
    db_->structureChanged();
    physical = db_->physicalTable(name);
  } catch (const StoreError& e) {
    r.error = QStringLiteral("Nie można odczytać opisu tabeli %1: %2").arg(table, e.text());
    return r;
  }
  r = Rebuilder(*db_, directory_, physical, progress).run();
  if (r.ok && r.descriptionRemoved) {
    QString error;
    if (!compact(&error)) r.warning = QStringLiteral("Nie można zwolnić stron uszkodzonej tabeli: %1").arg(error);
  }
  return r;
}

}  // namespace store::tableutil
