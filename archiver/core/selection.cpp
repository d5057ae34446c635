/*
 * Works out the cut date, the archive folder's name and whether a run is worth doing. Counts the
 * process table around the cut through store::Database; readSpan turns any StoreError into false
 * plus its text.
 */
#include "archiver/core/selection.h"

#include <QSqlQuery>

#include "archiver/core/conditions.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"

namespace archiver {

// Example: today is day 20 and 10 days are kept, giving day 10. With rounding, going back 10 more
// days lands on the last day of the previous month. A cut already on day 1 stays.
DateTime cutDate(DateTime today, int daysToKeep, bool roundToMonth) {
  DateTime cut = today.date().addDays(-daysToKeep);
  if (roundToMonth && cut.day() > 1) cut = cut.addDays(-cut.day());
  return cut;
}

QString archiveFolderName(DateTime earliest, DateTime cut) {
  auto yymmdd = [](DateTime d) { return d.qdate().toString(QStringLiteral("yyMMdd")); };
  return QStringLiteral("brevaldm") + yymmdd(earliest) + QLatin1Char('_') + yymmdd(cut);
}

// position is the 1-based place of the first kept process. Example: count 100, position 41 (40
// before the cut). It runs when minRemaining is at most 59 and minArchived at most 40.
bool worthRunning(const ProcessSpan& span, const ArchiveSettings& settings) {
  return span.count > 0 && span.count - span.position >= settings.minRemaining && span.position > settings.minArchived;
}

bool readSpan(const QString& databaseDir, const QString& table, const QString& dateField, DateTime cut,
              ProcessSpan* span, QString* error) {
  try {
    store::Database db(databaseDir);
    if (!db.fileExists()) throw store::StoreError(QStringLiteral("brak bazy danych w katalogu %1").arg(databaseDir));
    const QString name = tableNameOf(table);
    if (!db.tableExists(name)) throw store::StoreError(QStringLiteral("brak tabeli %1").arg(name));
    const store::TableDef def = db.physicalTable(name);
    QStringList columns;
    for (const auto& f : def.fields) columns.append(f.name);
    const QString field = columnNamed(columns, dateField);
    if (field.isEmpty()) throw store::StoreError(QStringLiteral("brak pola %1 w tabeli %2").arg(dateField, name));
    const QString from = QStringLiteral("\"%1\"").arg(db.storedTableName(name));
    const QString col = QStringLiteral("\"%1\"").arg(field);
    ProcessSpan s;
    s.count = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(from)).toLongLong();
    // The cut is compared as the store's timestamp text of the cut day's date, so processes on the
    // cut day itself count as later.
    const QString cutText = store::sqlvalue::timestampText(cut.date());
    const std::int64_t before =
        db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 < ?").arg(from, col), {cutText}).toLongLong();
    const std::int64_t later =
        db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 >= ?").arg(from, col), {cutText}).toLongLong();
    // Example: 40 before and 60 later give position 41. 100 before and none later give position
    // 100, the count.
    s.position = later > 0 ? before + 1 : s.count;
    // min() of an empty table converts to no timestamp, and earliest keeps its default.
    const auto earliest =
        store::sqlvalue::timestamp(db.scalar(QStringLiteral("SELECT min(%1) FROM %2").arg(col, from)));
    if (earliest) s.earliest = *earliest;
    db.closeConnection();
    *span = s;
    return true;
  } catch (const store::StoreError& e) {
    if (error) *error = e.text();
    return false;
  }
}

}  // namespace archiver
