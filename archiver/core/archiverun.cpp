#include "archiver/core/archiverun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlQuery>

#include "archiver/core/conditions.h"
#include "common/clock.h"
#include "common/filewrite.h"
#include "common/messages.h"
#include "store/backup/foldercopy.h"
#include "store/backup/snapshot.h"
#include "store/engine/database.h"

namespace archiver {

const QStringList& stepNames() {
  static const QStringList names{QStringLiteral("Kopiowanie katalogu programu"),
                                 QStringLiteral("Kopiowanie katalogu danych"),
                                 QStringLiteral("Weryfikacja danych w Archiwum"),
                                 QStringLiteral("Usunięcie zbędnych danych"),
                                 QStringLiteral("Sprawdzanie próbek w Archiwum"),
                                 QStringLiteral("Sprawdzanie próbek w programie"),
                                 QStringLiteral("Koniec procesu")};
  return names;
}

namespace {

using store::Database;
using store::StoreError;

const QString kPartSuffix = QStringLiteral(".part");

QString quoted(const QString& name) {
  return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The folder the database goes to inside an archive.
QString dataDirNameOf(const ArchiveSettings& s) {
  if (!s.dataDirName.trimmed().isEmpty()) return s.dataDirName.trimmed();
  const QString own = QFileInfo(QDir::cleanPath(s.databaseDir)).fileName();
  return own.isEmpty() ? QStringLiteral("DANE") : own;
}

// Runs and the resumption of a cut-off run never overlap: they take this
// lock in the archive directory. A lock left by a killed run is stale (its
// process is gone) and is taken over.
class RunLock {
 public:
  explicit RunLock(const QString& archiveDir) : lock_(QDir(archiveDir).filePath(QStringLiteral("arc_kwz.lock"))) {
    QDir().mkpath(archiveDir);
    locked_ = lock_.tryLock(0);
  }
  bool locked() const { return locked_; }

 private:
  QLockFile lock_;
  bool locked_ = false;
};

// Row count and an order-free checksum (a sum of row hashes) of a query's
// rows: two sets of rows with the same digest hold the same contents.
struct Digest {
  std::int64_t count = 0;
  quint64 sum = 0;
  bool operator==(const Digest&) const = default;
};

quint64 rowHash(const QSqlQuery& q, int columns) {
  quint64 h = 1469598103934665603ULL;
  auto mix = [&h](const QByteArray& bytes) {
    for (const char c : bytes) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ULL;
    }
    h ^= 0xff;  // ends a value, so "ab"+"c" and "a"+"bc" differ
    h *= 1099511628211ULL;
  };
  for (int i = 0; i < columns; ++i) {
    const QVariant v = q.value(i);
    if (v.isNull()) {
      mix(QByteArrayLiteral("N"));
    } else if (v.typeId() == QMetaType::Double) {
      mix("R" + QByteArray::number(v.toDouble(), 'g', 17));
    } else if (v.typeId() == QMetaType::QByteArray) {
      mix("B" + v.toByteArray());
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
      mix("I" + QByteArray::number(v.toLongLong()));
    } else {
      mix("T" + v.toString().toUtf8());
    }
  }
  // Spread the bits, so that the sum of many rows stays a good checksum.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

Digest digest(Database& db, const QString& sql, const QVariantList& binds, int columns) {
  Digest d;
  QSqlQuery q = db.exec(sql, binds);
  while (q.next()) {
    ++d.count;
    d.sum += rowHash(q, columns);
  }
  return d;
}

// A table of the list as both databases hold it.
struct SplitTable {
  int number = 0;
  QString name;         // stored name
  QStringList columns;  // key columns first
  QList<Condition> conditions;
  bool link = false;
  QString linkField, linkTable, linkTableField;
};

QStringList columnsOf(Database& db, const QString& schema, const QString& table) {
  QStringList out;
  db.each(QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY pk = 0, pk, cid"), {table, schema},
          [&out](const QSqlQuery& q) { out.append(q.value(0).toString()); });
  return out;
}

bool tableIn(Database& db, const QString& schema, const QString& table, QString* stored) {
  const QVariant v = db.scalar(
      QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND lower(name) = lower(?)").arg(schema),
      {table});
  if (!v.isValid()) return false;
  *stored = v.toString();
  return true;
}

// The tables of the list, checked against `schema` of `db`: every table,
// column and link must exist. Throws StoreError with the reason.
QList<SplitTable> splitTables(Database& db, const QString& schema, const ArchiveSettings& s) {
  QList<SplitTable> out;
  for (int i = 0; i < s.tables.size(); ++i) {
    SplitTable t;
    t.number = i;
    if (!tableIn(db, schema, tableNameOf(s.tables[i]), &t.name))
      throw StoreError(QStringLiteral("%1: brak tabeli").arg(s.tables[i]));
    t.columns = columnsOf(db, schema, t.name);
    t.conditions = conditionsOf(s.conditions, i);
    const Filter check = buildFilter(t.conditions, t.columns, DateTime());
    if (!check.ok()) throw StoreError(QStringLiteral("%1: %2").arg(t.name, check.error));
    if (!t.conditions.isEmpty() && t.conditions.last().link) {
      const Condition& last = t.conditions.last();
      t.link = true;
      t.linkField = columnNamed(t.columns, last.field);
      if (t.linkField.isEmpty()) throw StoreError(QStringLiteral("%1: nieznane pole \"%2\"").arg(t.name, last.field));
      if (!tableIn(db, schema, tableNameOf(last.linkTable), &t.linkTable))
        throw StoreError(QStringLiteral("%1: brak tabeli %2").arg(t.name, last.linkTable));
      t.linkTableField = columnNamed(columnsOf(db, schema, t.linkTable), last.linkField);
      if (t.linkTableField.isEmpty())
        throw StoreError(QStringLiteral("%1: nieznane pole \"%2\"").arg(t.linkTable, last.linkField));
    }
    out.append(t);
  }
  return out;
}

QString columnList(const SplitTable& t, const QString& alias) {
  QStringList cols;
  for (const QString& c : t.columns) cols.append(alias + QLatin1Char('.') + quoted(c));
  return cols.join(QStringLiteral(", "));
}

// "an identical row is in the archive's copy of the table"
QString identicalInArchive(const SplitTable& t) {
  QStringList same;
  for (const QString& c : t.columns) same.append(QStringLiteral("a.%1 IS m.%1").arg(quoted(c)));
  return QStringLiteral("EXISTS (SELECT 1 FROM arc.%1 a WHERE %2)")
      .arg(quoted(t.name), same.join(QStringLiteral(" AND ")));
}

// "the row's parent is in `schema`'s link table"
QString parentIn(const SplitTable& t, const QString& schema) {
  return QStringLiteral("EXISTS (SELECT 1 FROM %1.%2 p WHERE p.%3 = m.%4)")
      .arg(schema, quoted(t.linkTable), quoted(t.linkTableField), quoted(t.linkField));
}

struct Pending {
  QString archive;
  DateTime threshold;
};

QString pendingPath(const ArchiveSettings& s) {
  return QDir(s.databaseDir).filePath(QString::fromLatin1(kPendingFile));
}

bool readPending(const ArchiveSettings& s, Pending* p) {
  QByteArray bytes;
  if (files::readAll(pendingPath(s), &bytes, nullptr, 64 * 1024) != files::ReadStatus::Ok) return false;
  const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  if (lines.size() < 2) return false;
  bool ok = false;
  p->archive = lines[0];
  p->threshold = DateTime::fromMs(lines[1].toLongLong(&ok));
  return ok && !p->archive.isEmpty();
}

QString archiveDatabase(const ArchiveSettings& s, const QString& archive) {
  return QDir(QDir(archive).filePath(dataDirNameOf(s))).filePath(QString::fromLatin1(Database::kFileName));
}

class Run {
 public:
  Run(const ArchiveSettings& s, ProgressFn progress, RunResult* result)
      : s_(s), progress_(std::move(progress)), r_(result) {}

  void tell(int message, std::int64_t w, std::int64_t l = 0) {
    if (progress_) progress_(message, w, l);
  }
  void error(const QString& line) { r_->errors.append(line); }

  // Steps 4 and 6 (and the check of step 5) against a finished archive.
  bool trim(const QString& archive, DateTime threshold);
  // The working database gives the room of the removed rows back to the
  // disk. Whole or not at all: a failure (say a full disk) leaves it as it
  // was, with every row, and is reported.
  void pack();

  const ArchiveSettings& s_;
  ProgressFn progress_;
  RunResult* r_;
};

bool Run::trim(const QString& archive, DateTime threshold) {
  bool ok = true;
  Database db(s_.databaseDir);
  try {
    db.exec(QStringLiteral("ATTACH DATABASE ? AS arc"), {archiveDatabase(s_, archive)});
    const QList<SplitTable> tables = splitTables(db, QStringLiteral("main"), s_);
    // Removes the rows `where` picks, in one transaction, only when they
    // are exactly the archive's rows of the table (or none: trimmed before).
    auto removeMoved = [&](const SplitTable& t, const QString& where, const QVariantList& binds) {
      store::Transaction tx(db, store::Transaction::Lock::Immediate);
      const int n = static_cast<int>(t.columns.size());
      const QString from = QStringLiteral(" FROM main.%1 m WHERE ").arg(quoted(t.name)) + where +
                           QStringLiteral(" AND ") + identicalInArchive(t);
      const Digest working =
          digest(db, QStringLiteral("SELECT ") + columnList(t, QStringLiteral("m")) + from, binds, n);
      const Digest archived = digest(db,
                                     QStringLiteral("SELECT ") + columnList(t, QStringLiteral("a")) +
                                         QStringLiteral(" FROM arc.%1 a").arg(quoted(t.name)),
                                     {}, n);
      if (working.count == 0) return;
      if (!(working == archived)) {
        ok = false;
        error(QStringLiteral("%1: w archiwum %2 rekordów, w bazie zgodnych %3 - tabela pozostawiona bez zmian")
                  .arg(t.name)
                  .arg(archived.count)
                  .arg(working.count));
        return;
      }
      QSqlQuery q = db.exec(QStringLiteral("DELETE FROM main.%1 WHERE rowid IN (SELECT m.rowid").arg(quoted(t.name)) +
                                from + QLatin1Char(')'),
                            binds);
      if (q.numRowsAffected() != working.count) {
        ok = false;
        error(QStringLiteral("%1: usunięto %2 rekordów zamiast %3 - tabela pozostawiona bez zmian")
                  .arg(t.name)
                  .arg(q.numRowsAffected())
                  .arg(working.count));
        return;
      }
      tx.commit();
    };
    QHash<QString, std::int64_t> removed;
    auto count = [&db](const QString& schema, const QString& table) {
      return db.scalar(QStringLiteral("SELECT count(*) FROM %1.%2").arg(schema, quoted(table))).toLongLong();
    };
    QHash<QString, std::int64_t> before;
    for (const SplitTable& t : tables) before[t.name] = count(QStringLiteral("main"), t.name);

    // Step 4: the rows the conditions send to the archive.
    for (const SplitTable& t : tables) {
      const Filter f = buildFilter(t.conditions, t.columns, threshold, QStringLiteral("m"));
      if (!f.empty()) removeMoved(t, QLatin1Char('(') + f.sql + QStringLiteral(" IS FALSE)"), f.binds);
      tell(msg::Progress, tables.size() - 1, t.number);
    }
    tell(msg::ArchiveStep, 4);
    // Step 5: the archive holds no row without its parent.
    for (const SplitTable& t : tables) {
      if (!t.link) continue;
      const std::int64_t orphans =
          db.scalar(QStringLiteral("SELECT count(*) FROM arc.%1 m WHERE NOT ").arg(quoted(t.name)) +
                    parentIn(t, QStringLiteral("arc")))
              .toLongLong();
      if (orphans > 0) error(QStringLiteral("%1: w archiwum %2 rekordów bez powiązania").arg(t.name).arg(orphans));
      tell(msg::Progress, tables.size() - 1, t.number);
    }
    tell(msg::ArchiveStep, 5);
    // Step 6: rows whose parent went to the archive follow it.
    for (const SplitTable& t : tables) {
      if (t.link) removeMoved(t, QStringLiteral("NOT ") + parentIn(t, QStringLiteral("main")), {});
      tell(msg::Progress, tables.size() - 1, t.number);
    }
    for (const SplitTable& t : tables) {
      TableCount c;
      c.table = t.name;
      c.archived = count(QStringLiteral("arc"), t.name);
      c.remaining = count(QStringLiteral("main"), t.name);
      c.removed = before[t.name] - c.remaining;
      r_->counts.append(c);
    }
  } catch (const StoreError& e) {
    ok = false;
    error(QStringLiteral("Usuwanie danych przeniesionych do archiwum: %1").arg(e.text()));
  }
  try {
    db.exec(QStringLiteral("DETACH DATABASE arc"));
  } catch (const StoreError&) {
  }
  db.closeConnection();
  return ok;
}

void Run::pack() {
  try {
    Database db(s_.databaseDir);
    db.exec(QStringLiteral("VACUUM"));
    db.closeConnection();
  } catch (const StoreError& e) {
    error(QStringLiteral("Upakowanie bazy danych: %1").arg(e.text()));
  }
}

bool removeStaleParts(const QString& archiveDir, QStringList* errors) {
  bool ok = true;
  const QFileInfoList parts =
      QDir(archiveDir)
          .entryInfoList({QStringLiteral("brevaldm*") + kPartSuffix}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& part : parts) {
    if (!QDir(part.absoluteFilePath()).removeRecursively()) {
      ok = false;
      errors->append(QStringLiteral("Nie można usunąć niedokończonego archiwum %1").arg(part.absoluteFilePath()));
    }
  }
  return ok;
}

// Copies a file or a folder into `targetDir`, never over anything there.
// The folders of `leaveOut` are passed over wherever they lie: the archive
// directory, which copied into itself would grow without end, and among
// the program's files the live database, which only the engine copies.
bool copyInto(const QString& source, const QString& targetDir, const QStringList& leaveOut, QString* failed,
              int* code) {
  const QFileInfo info(source);
  if (info.isDir() && leaveOut.contains(QDir(info.absoluteFilePath()).canonicalPath())) return true;
  if (!QDir().mkpath(targetDir)) {
    *failed = targetDir;
    *code = static_cast<int>(QFileDevice::OpenError);
    return false;
  }
  const QString target = QDir(targetDir).filePath(store::backup::freeName(targetDir, info.fileName()));
  if (info.isDir() && !info.isSymLink()) {
    bool ok = QDir().mkpath(target);
    const QFileInfoList inside =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : inside) ok = copyInto(e.absoluteFilePath(), target, leaveOut, failed, code) && ok;
    return ok;
  }
  QFile file(source);
  if (!info.isFile() || !file.copy(target)) {
    *failed = source;
    *code = info.exists() ? static_cast<int>(file.error()) : static_cast<int>(QFileDevice::OpenError);
    return false;
  }
  return true;
}

// The sources one file entry names: a file, a folder, or the files a
// wildcard name matches.
QStringList sourcesOf(const QString& programDir, const QString& entry) {
  QString e = QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
  while (e.size() > 1 && e.endsWith(QLatin1Char('/'))) e.chop(1);
  if (e.isEmpty()) return {};
  const QString path = QDir::cleanPath(QDir::isAbsolutePath(e) ? e : QDir(programDir).filePath(e));
  const QFileInfo info(path);
  if (info.fileName().contains(QLatin1Char('*')) || info.fileName().contains(QLatin1Char('?'))) {
    QStringList out;
    for (const QFileInfo& f : QDir(info.path()).entryInfoList({info.fileName()}, QDir::Files | QDir::Hidden))
      out.append(f.absoluteFilePath());
    return out;
  }
  return {path};
}

// Where a source goes inside the archive: its folder relative to the
// program directory; a source outside it goes to the archive's top.
QString targetFor(const QString& programDir, const QString& source, const QString& destination) {
  const QString rel = QDir(programDir).relativeFilePath(QFileInfo(source).absolutePath());
  if (rel.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(rel) || rel == QLatin1String(".")) return destination;
  return QDir(destination).filePath(rel);
}

bool isLiveDatabaseFile(const QString& name) {
  const QString db = QString::fromLatin1(Database::kFileName);
  return name == db || name == db + QStringLiteral("-wal") || name == db + QStringLiteral("-shm") ||
         name == db + QStringLiteral("-journal") || name == QString::fromLatin1(kPendingFile);
}

QString reportText(const RunResult& r, DateTime started, const QString& conditionsNote) {
  QString t = QStringLiteral("Raport błędów archiwizacji z dnia: ") + started.dateTimeText() + QLatin1Char('\n');
  t += QString(60, QLatin1Char('=')) + QLatin1Char('\n');
  for (const QString& e : r.errors) t += e + QLatin1Char('\n');
  if (!r.archivePath.isEmpty()) t += QStringLiteral("Archiwum: ") + r.archivePath + QLatin1Char('\n');
  t += conditionsNote;
  for (const TableCount& c : r.counts)
    t += QStringLiteral("Tabela %1: w archiwum %2, usunięto z bazy %3, pozostało %4\n")
             .arg(c.table)
             .arg(c.archived)
             .arg(c.removed)
             .arg(c.remaining);
  t += QString(60, QLatin1Char('=')) + QLatin1Char('\n');
  t += QStringLiteral("KONIEC RAPORTU\n\n");
  return t;
}

}  // namespace

bool finishPending(const ArchiveSettings& settings, QStringList* errors) {
  if (settings.archiveDir.trimmed().isEmpty()) return true;
  RunLock lock(settings.archiveDir);
  if (!lock.locked()) {
    errors->append(QStringLiteral("Archiwizacja jest już wykonywana (%1)").arg(settings.archiveDir));
    return false;
  }
  bool ok = removeStaleParts(settings.archiveDir, errors);
  Pending p;
  if (settings.databaseDir.trimmed().isEmpty() || !QFileInfo::exists(pendingPath(settings))) return ok;
  if (!readPending(settings, &p)) {
    errors->append(QStringLiteral("Nieczytelny plik %1").arg(pendingPath(settings)));
    return false;
  }
  if (QFileInfo(archiveDatabase(settings, p.archive)).isFile()) {
    RunResult r;
    Run run(settings, {}, &r);
    if (!run.trim(p.archive, p.threshold)) {
      errors->append(r.errors);
      return false;
    }
  }
  QFile::remove(pendingPath(settings));
  return ok;
}

RunResult runArchive(const RunJob& job) {
  RunResult r;
  const ArchiveSettings& s = job.settings;
  const DateTime started = Clock::current().now();
  Run run(s, job.progress, &r);
  QString conditionsNote;
  const bool withDatabase = !s.databaseDir.trimmed().isEmpty();

  [&] {
    if (s.archiveDir.trimmed().isEmpty()) {
      run.error(QStringLiteral("Nie podano katalogu archiwum"));
      return;
    }
    QStringList pendingErrors;
    if (!finishPending(s, &pendingErrors)) {
      r.errors.append(pendingErrors);
      return;
    }
    RunLock lock(s.archiveDir);
    if (!lock.locked()) {
      run.error(QStringLiteral("Archiwizacja jest już wykonywana (%1)").arg(s.archiveDir));
      return;
    }
    const QString name = store::backup::freeName(s.archiveDir, job.folderName);
    const QString destination = QDir(s.archiveDir).filePath(name);
    const QString staging = destination + kPartSuffix;
    if (!QDir().mkpath(staging)) {
      run.error(QStringLiteral("Nie można utworzyć katalogu %1").arg(staging));
      return;
    }
    auto discard = [&] { QDir(staging).removeRecursively(); };

    const QStringList dataLeaveOut{QDir(s.archiveDir).canonicalPath()};
    QStringList programLeaveOut = dataLeaveOut;
    if (withDatabase) programLeaveOut.append(QDir(s.databaseDir).canonicalPath());
    // Step 1: the program's files. A file that cannot be copied is noted.
    for (int i = 0; i < s.files.size(); ++i) {
      for (const QString& source : sourcesOf(s.programDir, s.files[i])) {
        QString failed;
        int code = 0;
        if (!copyInto(source, targetFor(s.programDir, source, staging), programLeaveOut, &failed, &code))
          run.error(failed + QStringLiteral(", błąd: ") + QString::number(code));
      }
      run.tell(msg::Progress, s.files.size() - 1, i);
    }
    run.tell(msg::ArchiveStep, 1);
    if (!withDatabase) {
      if (!QDir().rename(staging, destination)) {
        run.error(QStringLiteral("Nie można nadać nazwy archiwum %1").arg(destination));
        discard();
        return;
      }
      r.archivePath = destination;
      for (int step = 2; step <= 5; ++step) run.tell(msg::ArchiveStep, step);
      return;
    }

    // Step 2: the data directory; the database through the engine's own
    // consistent copy, any other file as it is.
    const QString stagingData = QDir(staging).filePath(dataDirNameOf(s));
    QString why;
    QDir().mkpath(stagingData);
    if (!store::backup::snapshotDatabase(s.databaseDir,
                                         QDir(stagingData).filePath(QString::fromLatin1(Database::kFileName)), &why)) {
      run.error(why);
      discard();
      return;
    }
    const QFileInfoList dataFiles =
        QDir(s.databaseDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (int i = 0; i < dataFiles.size(); ++i) {
      if (!isLiveDatabaseFile(dataFiles[i].fileName())) {
        QString failed;
        int code = 0;
        if (!copyInto(dataFiles[i].absoluteFilePath(), stagingData, dataLeaveOut, &failed, &code))
          run.error(failed + QStringLiteral(", błąd: ") + QString::number(code));
      }
      run.tell(msg::Progress, dataFiles.size() - 1, i);
    }
    run.tell(msg::ArchiveStep, 2);

    // Step 3: the archive keeps only the rows that go; then it is checked
    // against the working database before it counts as made.
    const QString stagingDb = QDir(stagingData).filePath(QString::fromLatin1(Database::kFileName));
    try {
      Database arc(stagingData);
      const QList<SplitTable> tables = splitTables(arc, QStringLiteral("main"), s);
      for (const SplitTable& t : tables) {
        const Filter f = buildFilter(t.conditions, t.columns, job.threshold);
        conditionsNote += QStringLiteral("Warunki %1: %2\n").arg(t.name, conditionText(t.conditions, job.threshold));
        if (!f.empty()) {
          store::Transaction tx(arc);
          arc.exec(QStringLiteral("DELETE FROM %1 WHERE NOT (%2 IS FALSE)").arg(quoted(t.name), f.sql), f.binds);
          tx.commit();
        }
        run.tell(msg::Progress, tables.size() - 1, t.number);
      }
      for (const SplitTable& t : tables) {
        if (!t.link) continue;
        store::Transaction tx(arc);
        arc.exec(QStringLiteral("DELETE FROM main.%1 AS m WHERE NOT ").arg(quoted(t.name)) +
                 parentIn(t, QStringLiteral("main")));
        tx.commit();
      }
      // The archive keeps a tenth of the rows, often less: packed, it
      // takes the room of what it holds, not of the whole working database.
      arc.exec(QStringLiteral("VACUUM"));
      arc.closeConnection();

      Database work(s.databaseDir);
      work.exec(QStringLiteral("ATTACH DATABASE ? AS arc"), {stagingDb});
      {
        const QList<SplitTable> wt = splitTables(work, QStringLiteral("main"), s);
        store::Transaction readAll(work);  // one picture of the working database
        for (const SplitTable& t : wt) {
          const Filter f = buildFilter(t.conditions, t.columns, job.threshold, QStringLiteral("m"));
          QString where = f.empty() ? QStringLiteral("1") : QLatin1Char('(') + f.sql + QStringLiteral(" IS FALSE)");
          if (t.link) where += QStringLiteral(" AND ") + parentIn(t, QStringLiteral("arc"));
          const int n = static_cast<int>(t.columns.size());
          const Digest expected = digest(work,
                                         QStringLiteral("SELECT %1 FROM main.%2 m WHERE ")
                                                 .arg(columnList(t, QStringLiteral("m")), quoted(t.name)) +
                                             where,
                                         f.binds, n);
          const Digest copied = digest(
              work, QStringLiteral("SELECT %1 FROM arc.%2 m").arg(columnList(t, QStringLiteral("m")), quoted(t.name)),
              {}, n);
          if (!(expected == copied))
            throw StoreError(QStringLiteral("%1: w archiwum %2 rekordów, powinno być %3 (lub różna treść)")
                                 .arg(t.name)
                                 .arg(copied.count)
                                 .arg(expected.count));
        }
      }
      work.exec(QStringLiteral("DETACH DATABASE arc"));
      work.closeConnection();
    } catch (const StoreError& e) {
      run.error(QStringLiteral("Archiwum nie zostało utworzone: %1").arg(e.text()));
      Database::closeThreadConnections();
      discard();
      return;
    }
    // The archive is complete: on the disk first, then under its name, with
    // the note of the trimming to do written before the name is given.
    QString syncError;
    const QByteArray note =
        (destination + QLatin1Char('\n') + QString::number(job.threshold.ms()) + QLatin1Char('\n')).toUtf8();
    if (!files::syncFile(stagingDb, &syncError) || !files::syncDirectory(stagingData, &syncError) ||
        !files::writeWholeSynced(pendingPath(s), note, &syncError)) {
      run.error(QStringLiteral("Archiwum nie zostało utworzone: %1").arg(syncError));
      discard();
      return;
    }
    if (!QDir().rename(staging, destination) || !files::syncDirectory(s.archiveDir, &syncError)) {
      run.error(QStringLiteral("Nie można nadać nazwy archiwum %1 %2").arg(destination, syncError));
      QFile::remove(pendingPath(s));
      discard();
      return;
    }
    r.archivePath = destination;
    run.tell(msg::ArchiveStep, 3);

    // Steps 4-6: the working database gives up what the archive holds.
    if (run.trim(destination, job.threshold)) QFile::remove(pendingPath(s));
    run.pack();
  }();
  // Whatever failed, the check list reaches its end.
  Database::closeThreadConnections();
  run.tell(msg::ArchiveStep, 6);

  // Step 7: the report.
  r.ok = r.errors.isEmpty();
  r.report = reportText(r, started, conditionsNote);
  const QString log = QDir(s.programDir).filePath(QString::fromLatin1(kReportFile));
  QByteArray old;
  const files::ReadStatus read = files::readAll(log, &old);
  QString writeError;
  if (read == files::ReadStatus::Failed || !files::writeWhole(log, old + r.report.toUtf8(), &writeError)) {
    r.ok = false;
    r.reportFailed = true;
  }
  run.tell(msg::ArchiveStep, 7);
  return r;
}

}  // namespace archiver
