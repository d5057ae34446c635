/*
 * Brings an existing database up to the current table shapes in place, through a fixed sequence of
 * steps that run calls in order. Each step first looks at the physical table, by its field count,
 * whether a field is present, or a field's kind and width, and alters the table only when it falls
 * short. Most steps catch StoreError themselves and show a message through Dialogs, so the later
 * steps still run. The addFields calls for Bits, ID_Mask and Temp_Smoke sit outside any try, so a
 * StoreError from any of them leaves run.
 */
#include "store/schema/upgrade.h"

#include "store/schema/content.h"

#include <QDir>
#include <QFile>

#include "common/dialogs.h"
#include "store/access/passwords.h"
#include "store/schema/content.h"
#include "store/schema/ddl.h"
#include "store/schema/tables.h"

namespace store::upgrade {

namespace {

const QString kUpdateFailed = QStringLiteral("Błąd aktualizacji bazy danych");

FieldDef field(const QString& name, FieldKind kind, int width = 0) { return {name, kind, width, false}; }

bool hasField(Database& db, const QString& table, const QString& name) {
  return db.physicalTable(table).field(name) != nullptr;
}

// A step that adds fields when the table has fewer than `below`.
void addWhenFewer(Database& db, const QString& table, int below, const QList<FieldDef>& fields,
                  const QString& failure) {
  // Only the field count decides, not which fields exist. A missing table makes fieldCount throw
  // into this catch, which shows `failure`.
  try {
    if (fieldCount(db, table) < below) ddl::addFields(db, table, fields);
  } catch (const StoreError&) {
    Dialogs::current().information(failure);
  }
}

// createIfMissing has already shown its own error before rethrowing; this adds the general update
// message and lets the start go on.
void createStep(Database& db, const QString& table) {
  try {
    createIfMissing(db, table);
  } catch (const StoreError&) {
    Dialogs::current().information(kUpdateFailed);
  }
}

// Our own step: passwords kept in the clear by an older database become
// hashes, in a field wide enough for them, so every user keeps the
// password he had.
void hashClearPasswords(Database& db) {
  // A database without oper is left alone. The field is widened first when it is missing, not
  // alpha, or narrower than kPasswordHashWidth, so that a hash fits before any row is rewritten.
  try {
    if (!db.tableExists(QStringLiteral("oper"))) return;
    const FieldDef* haslo = db.physicalTable(QStringLiteral("oper")).field(QStringLiteral("Haslo"));
    if (!haslo || haslo->kind != FieldKind::Alpha || haslo->width < schema::kPasswordHashWidth)
      ddl::restructureField(db, QStringLiteral("oper"),
                            field(QStringLiteral("Haslo"), FieldKind::Alpha, schema::kPasswordHashWidth));
    // Only non-null values are read, and isHash keeps values that are already hashes out of the
    // list, so a second run finds nothing and returns at the empty check.
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"Kod_Oper\", \"Haslo\" FROM \"oper\" WHERE \"Haslo\" IS NOT NULL"));
    QList<std::pair<QString, QString>> clear;
    while (q.next())
      if (!passwords::isHash(q.value(1).toString())) clear.append({q.value(0).toString(), q.value(1).toString()});
    if (clear.isEmpty()) return;
    // The pages that held the clear texts are zeroed when freed, and the
    // file is then rewritten once, so that no copy of them stays readable
    // in free pages or in the write-ahead log.
    db.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    // All the rewrites share one transaction, which is committed before VACUUM because SQLite does
    // not run VACUUM inside an open transaction.
    Transaction tx(db);
    for (const auto& [code, pw] : clear)
      db.exec(QStringLiteral("UPDATE \"oper\" SET \"Haslo\" = ? WHERE \"Kod_Oper\" = ?"), {passwords::hash(pw), code});
    tx.commit();
    db.exec(QStringLiteral("VACUUM"));
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  } catch (const StoreError&) {
    Dialogs::current().information(QStringLiteral("Błąd aktualizacji bazy danych (oper.db)"));
  }
}

}  // namespace

// Mode 1 gives AAAABBBB and mode 2 passes the user's mask through. Every other value, 0 included,
// gives AAAAAAAA.
QString maskOfMode(int idMode, const QString& userMask) {
  switch (idMode) {
    case 1:
      return QStringLiteral("AAAABBBB");
    case 2:
      return userMask;
    default:
      return QStringLiteral("AAAAAAAA");
  }
}

// A missing table throws StoreError instead of giving a count.
int fieldCount(Database& db, const QString& table) {
  if (!db.tableExists(table)) throw StoreError(QStringLiteral("Table does not exist: %1").arg(table));
  return static_cast<int>(db.physicalTable(table).fields.size());
}

// Returns false without any change when the table exists. A failed create shows an error naming
// the table, then rethrows.
bool createIfMissing(Database& db, const QString& table) {
  if (db.tableExists(table)) return false;
  try {
    ddl::createTable(db, schema::table(table));
  } catch (const StoreError&) {
    Dialogs::current().error(QStringLiteral("Nie mogę utworzyć %1").arg(table));
    throw;
  }
  return true;
}

// Stops at the first chain table that exists. With the chain a, b, c, d and only b present, only a
// is created. A failed create throws out of the loop.
void createProgramChain(Database& db) {
  for (const QString& t : schema::programChain()) {
    if (db.tableExists(t)) return;
    createIfMissing(db, t);
  }
}

void run(Database& db, const Options& options) {
  const QString logger = QStringLiteral("logger"), setchart = QStringLiteral("Setchart"),
                proMain = QStringLiteral("pro_main"), proData = QStringLiteral("pro_data");
  const QString loggerFailed = QStringLiteral("Błąd aktualizacji bazy danych (logger.db)");

  // The logger steps at 7, 8, 9 and 12 each bring the table up to that count, so a logger with 6
  // fields passes through all four in turn.
  addWhenFewer(db, logger, 7, {field(QStringLiteral("TypSterow"), FieldKind::Alpha, 14)}, loggerFailed);
  addWhenFewer(db, logger, 8, {field(QStringLiteral("PROTOKOL"), FieldKind::Short)}, loggerFailed);
  addWhenFewer(db, setchart, 55, {field(QStringLiteral("Kolor_Lini_Faz"), FieldKind::Alpha, 20)}, kUpdateFailed);
  addWhenFewer(db, proMain, 10, {field(QStringLiteral("KoniecDT"), FieldKind::Timestamp)}, kUpdateFailed);
  addWhenFewer(db, logger, 9, {field(QStringLiteral("Opcja1"), FieldKind::Short)}, kUpdateFailed);
  createStep(db, QStringLiteral("pro_name_prog"));
  createStep(db, QStringLiteral("tmp_proc"));
  createStep(db, QStringLiteral("setup"));
  addWhenFewer(db, setchart, 56, {field(QStringLiteral("Grub_Linii"), FieldKind::Long)}, kUpdateFailed);
  addWhenFewer(db, logger, 12,
               {field(QStringLiteral("Link_War"), FieldKind::Short), field(QStringLiteral("Link_1"), FieldKind::Short),
                field(QStringLiteral("Link_2"), FieldKind::Short)},
               kUpdateFailed);
  try {
    createProgramChain(db);
  } catch (const StoreError&) {
    Dialogs::current().information(kUpdateFailed);
  }
  // Step 12: the time format of the chart settings must be an alpha 20.
  try {
    // Restructured whenever the field is missing, not alpha, or of any width other than 20, so a
    // wider field is also set to 20.
    const FieldDef* fc = db.physicalTable(setchart).field(QStringLiteral("FormatCzasu"));
    if (!fc || fc->kind != FieldKind::Alpha || fc->width != 20)
      ddl::restructureField(db, setchart, field(QStringLiteral("FormatCzasu"), FieldKind::Alpha, 20));
  } catch (const StoreError&) {
    Dialogs::current().error(QStringLiteral("Błąd aktualizacji bazy danych Pole: %1, Plik: %2")
                                 .arg(QStringLiteral("FormatCzasu"), QStringLiteral("Setchart.DB")));
  }
  QFile::remove(QDir(db.directory()).filePath(QStringLiteral("funcname.val")));
  for (int n = 1; n <= 7; ++n) createStep(db, QStringLiteral("t%1").arg(n));
  if (!hasField(db, proMain, QStringLiteral("Bits")))
    ddl::addFields(db, proMain, {field(QStringLiteral("Bits"), FieldKind::Long)});
  // The mask is written to every row only when the field has just been added, so masks set later
  // survive a second start. Mode 2 gives an empty mask, which is stored as NULL.
  if (!hasField(db, proMain, QStringLiteral("ID_Mask"))) {
    ddl::addFields(db, proMain, {field(QStringLiteral("ID_Mask"), FieldKind::Alpha, 8)});
    try {
      const QString mask = options.idMode == 2 ? QString() : maskOfMode(options.idMode, {});
      db.exec(QStringLiteral("UPDATE \"pro_main\" SET \"ID_Mask\" = ?"),
              {mask.isEmpty() ? QVariant() : QVariant(mask)});
    } catch (const StoreError&) {
      Dialogs::current().information(QStringLiteral("Błąd aktualizacji bazy danych Plik: pro_main.db"));
    }
  }
  if (!hasField(db, proData, QStringLiteral("Temp_Smoke")))
    ddl::addFields(db, proData, {field(QStringLiteral("Temp_Smoke"), FieldKind::Long)});
  // Our own step: the texts of events added since the database was made,
  // so that the event log names them.
  try {
    // The NOT EXISTS guard inserts a text only for an ID the table lacks. An existing text is
    // never replaced.
    for (const auto& [id, text] : content::eventTexts())
      db.exec(QStringLiteral("INSERT INTO \"MESS\" (\"ID\", \"TEKST\") SELECT ?, ? "
                             "WHERE NOT EXISTS (SELECT 1 FROM \"MESS\" WHERE \"ID\" = ?)"),
              {id, text, id});
  } catch (const StoreError&) {
    Dialogs::current().information(QStringLiteral("Błąd aktualizacji bazy danych Plik: MESS.db"));
  }
  // Our own step: the index the registration import finds stored processes by.
  try {
    // A StoreError on one index skips the rest of the loop.
    for (const IndexDef& idx : schema::table(proMain).indexes) ddl::addIndex(db, proMain, idx);
  } catch (const StoreError&) {
    Dialogs::current().information(QStringLiteral("Błąd aktualizacji bazy danych Plik: pro_main.db"));
  }
  hashClearPasswords(db);
}

}  // namespace store::upgrade
