#include "store/engine/database.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <memory>

namespace store {

namespace {

// Connections opened by this thread, closed when the thread ends (the
// destructor of a thread_local runs on the ending thread itself, which is
// the only thread allowed to close them).
struct CachedStatement {
  std::unique_ptr<QSqlQuery> query;
  bool busy = false;
};

struct ThreadConnections {
  QSet<QString> names;
  // Prepared statements by connection and SQL text.
  QHash<QString, QHash<QString, std::shared_ptr<CachedStatement>>> statements;
  ~ThreadConnections() { closeAll(); }
  void closeAll() {
    statements.clear();
    for (const QString& n : std::as_const(names)) {
      {
        QSqlDatabase db = QSqlDatabase::database(n, false);
        if (db.isValid()) db.close();
      }
      QSqlDatabase::removeDatabase(n);
    }
    names.clear();
  }
};
thread_local ThreadConnections t_connections;

}  // namespace

Database::Database(QString directory)
    : directory_(QDir(directory).absolutePath()), id_(QUuid::createUuid().toString(QUuid::Id128)) {}

Database::~Database() { closeConnection(); }

void Database::setDirectory(const QString& directory) {
  closeConnection();
  directory_ = QDir(directory).absolutePath();
  id_ = QUuid::createUuid().toString(QUuid::Id128);
  structureChanged();
}

QString Database::filePath() const { return QDir(directory_).filePath(QString::fromLatin1(kFileName)); }

bool Database::fileExists() const { return QFileInfo::exists(filePath()); }

QString Database::connectionName() const {
  return QStringLiteral("kwz-%1-%2").arg(id_).arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

QSqlDatabase Database::connection() {
  const QString name = connectionName();
  if (QSqlDatabase::contains(name)) {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isOpen()) return db;
  }
  if (!QDir(directory_).exists()) throw StoreError(QStringLiteral("Directory does not exist: %1").arg(directory_));
  QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                 : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  db.setDatabaseName(filePath());
  db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
  if (!db.open()) throw StoreError(db.lastError().text());
  t_connections.names.insert(name);
  QSqlQuery q(db);
  // WAL: readers never wait for the writer. FULL: a commit is on the disk
  // when it returns. Controllers are told to let go of their records once
  // the import that holds them has committed; with anything less a power
  // cut right after could take those records with it. A page cache of
  // 32 MB (SQLite's own default is 2 MB) keeps the indexes an import looks
  // up in memory once the tables have grown over years.
  for (const char* pragma :
       {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=OFF", "PRAGMA cache_size=-32768"})
    if (!q.exec(QString::fromLatin1(pragma))) throw StoreError(q.lastError().databaseText());
  return db;
}

void Database::closeThreadConnections() { t_connections.closeAll(); }

void Database::closeConnection() {
  const QString name = connectionName();
  t_connections.statements.remove(name);
  if (!QSqlDatabase::contains(name)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
  t_connections.names.remove(name);
}

StoreError Database::translate(const QSqlError& error, const QString& table) {
  const QString text = error.databaseText();
  if (text.startsWith(QLatin1String("UNIQUE constraint failed:"))) {
    // "UNIQUE constraint failed: t.a, t.b": find the index over those
    // fields; a violated primary key has no name in the text.
    QStringList cols;
    QString tbl = table;
    for (QString part : text.mid(text.indexOf(QLatin1Char(':')) + 1).split(QLatin1Char(','))) {
      part = part.trimmed();
      const int dot = part.indexOf(QLatin1Char('.'));
      if (dot > 0) tbl = part.left(dot);
      cols.append(part.mid(dot + 1).toLower());
    }
    QString indexName;
    try {
      const TableDef def = physicalTable(tbl);
      for (const auto& idx : def.indexes) {
        QStringList f;
        for (const auto& c : idx.fields) f.append(c.toLower());
        if (idx.unique && QSet<QString>(f.begin(), f.end()) == QSet<QString>(cols.begin(), cols.end())) {
          indexName = idx.name;
          break;
        }
      }
    } catch (const StoreError&) {
    }
    QString msg = QStringLiteral("Key violation.");
    if (!indexName.isEmpty()) msg += QStringLiteral("\r\nIndex: ") + indexName;
    return StoreError(StoreError::Kind::KeyViolation, msg);
  }
  if (text.startsWith(QLatin1String("NOT NULL constraint failed:"))) {
    QString col = text.mid(text.indexOf(QLatin1Char(':')) + 1).trimmed();
    col = col.mid(col.indexOf(QLatin1Char('.')) + 1);
    return StoreError(StoreError::Kind::RequiredField, QStringLiteral("Field value required.\r\nField: ") + col);
  }
  return StoreError(text.isEmpty() ? error.text() : text);
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& binds, const QString& table) {
  QSqlQuery q(connection());
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw translate(q.lastError(), table);
  for (const QVariant& v : binds) q.addBindValue(v);
  if (!q.exec()) throw translate(q.lastError(), table);
  return q;
}

void Database::each(const QString& sql, const QVariantList& binds, const std::function<void(const QSqlQuery&)>& row,
                    const QString& table) {
  QSqlDatabase c = connection();
  auto& cache = t_connections.statements[connectionName()];
  std::shared_ptr<CachedStatement> st = cache.value(sql);
  if (!st || st->busy) {
    // A statement still being read (a lookup inside its own loop) is left
    // alone: this call gets a fresh one.
    auto fresh = std::make_shared<CachedStatement>();
    fresh->query = std::make_unique<QSqlQuery>(c);
    fresh->query->setForwardOnly(true);
    if (!fresh->query->prepare(sql)) throw translate(fresh->query->lastError(), table);
    if (!st) cache.insert(sql, fresh);
    st = fresh;
  }
  QSqlQuery& q = *st->query;
  for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds[i]);
  st->busy = true;
  struct Release {
    CachedStatement& s;
    ~Release() {
      s.query->finish();
      s.busy = false;
    }
  } release{*st};
  if (!q.exec()) throw translate(q.lastError(), table);
  while (q.next()) row(q);
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds) {
  QVariant out;
  bool first = true;
  each(sql, binds, [&](const QSqlQuery& q) {
    if (first) out = q.value(0);
    first = false;
  });
  return out;
}

bool Database::tableExists(const QString& table) { return !storedTableName(table).isEmpty(); }

QString Database::storedTableName(const QString& table) {
  return scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"),
                {table})
      .toString();
}

QStringList Database::tableNames() {
  QStringList out;
  QSqlQuery q = exec(QStringLiteral(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY lower(name)"));
  while (q.next()) out.append(q.value(0).toString());
  return out;
}

void Database::structureChanged() {
  QMutexLocker lock(&mutex_);
  tables_.clear();
}

TableDef Database::physicalTable(const QString& table) {
  {
    QMutexLocker lock(&mutex_);
    if (auto it = tables_.constFind(table.toLower()); it != tables_.constEnd()) return *it;
  }
  const QString name = storedTableName(table);
  if (name.isEmpty()) throw StoreError(QStringLiteral("Table does not exist: %1").arg(table));
  TableDef def;
  def.name = name;
  const QString createSql =
      scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}).toString();
  const bool autoinc = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
  QSqlQuery q = exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(name)));
  QList<std::pair<int, QString>> pk;
  while (q.next()) {
    const QString col = q.value(1).toString();
    const int pkPos = q.value(5).toInt();
    auto f = fieldFromDeclared(col, q.value(2).toString(), autoinc && pkPos > 0);
    if (!f) {
      // A column type the program never writes: kept visible as text so a
      // check can name it.
      FieldDef unknown;
      unknown.name = col;
      unknown.kind = FieldKind::Memo;
      f = unknown;
    }
    f->required = q.value(3).toInt() != 0 || (pkPos > 0 && f->kind != FieldKind::AutoInc);
    def.fields.append(*f);
    if (pkPos > 0) pk.append({pkPos, col});
  }
  std::sort(pk.begin(), pk.end());
  for (const auto& p : pk) def.primaryKey.append(p.second);
  QSqlQuery il = exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(name)));
  QList<std::pair<QString, bool>> indexes;
  while (il.next())
    if (il.value(3).toString() == QLatin1String("c"))
      indexes.append({il.value(1).toString(), il.value(2).toInt() != 0});
  for (const auto& [physical, unique] : indexes) {
    IndexDef idx;
    idx.name = logicalIndexName(physical);
    idx.unique = unique;
    QSqlQuery ii = exec(QStringLiteral("PRAGMA index_info(%1)").arg(quoted(physical)));
    while (ii.next()) idx.fields.append(ii.value(2).toString());
    def.indexes.append(idx);
  }
  QMutexLocker lock(&mutex_);
  tables_.insert(table.toLower(), def);
  return def;
}

Transaction::Transaction(Database& db, Lock lock) : db_(db) {
  if (lock == Lock::Immediate) {
    // The driver's own begin is deferred; its commit and rollback are plain
    // statements, so they close this one as well.
    db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
  } else if (!db_.connection().transaction()) {
    throw StoreError(db_.connection().lastError().text());
  }
  open_ = true;
}

Transaction::~Transaction() {
  if (open_) db_.connection().rollback();
}

void Transaction::commit() {
  if (!open_) return;
  QSqlDatabase c = db_.connection();
  if (!c.commit()) throw db_.translate(c.lastError(), {});
  open_ = false;
}

}  // namespace store
