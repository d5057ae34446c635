#include <QSqlQuery>

#include "store/engine/database.h"
#include "store/tableutil/tabledefinition.h"
#include "store/tableutil/tableutil.h"

namespace store::tableutil {

namespace {
// The engine's own list stops here: a badly damaged table yields thousands
// of lines, and the first ones say what a person needs to know.
constexpr int kMaxProblems = 20;
}  // namespace

Verification TableUtility::verify(const QString& table, const Progress& progress) {
  const auto report = [&progress](Phase phase, int percent) {
    if (progress) progress(phase, percent);
  };
  Verification v;
  report(Phase::Header, 0);
  if (const QString why = openError(); !why.isEmpty()) {
    v.status = Status::CannotRebuild;
    v.problems.append(why);
    return v;
  }
  QString name;
  try {
    name = db_->storedTableName(table);
  } catch (const StoreError& e) {
    v.status = Status::CannotRebuild;
    v.problems.append(QStringLiteral("Nie można odczytać opisu bazy danych: %1").arg(e.text()));
    return v;
  }
  if (name.isEmpty()) {
    v.status = Status::CannotRebuild;
    v.problems.append(QStringLiteral("Brak tabeli %1").arg(table));
    return v;
  }
  TableDef physical;
  try {
    db_->structureChanged();  // read afresh: a check must not trust a remembered shape
    physical = db_->physicalTable(name);
  } catch (const StoreError& e) {
    v.status = Status::RebuildByHand;
    v.problems.append(QStringLiteral("Nie można odczytać opisu tabeli %1: %2").arg(name, e.text()));
    return v;
  }
  report(Phase::Header, 100);

  report(Phase::Indexes, 0);
  v.problems.append(structureProblems(physical));
  report(Phase::Indexes, 100);

  report(Phase::Data, 0);
  bool brokeOff = false;
  try {
    QSqlQuery q = db_->exec(QStringLiteral("PRAGMA integrity_check(%1)").arg(quoted(name)));
    int lines = 0;
    while (q.next()) {
      // One answer may carry several lines, under a heading naming the
      // database; the heading says nothing of the table.
      for (const QString& line : q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line == QLatin1String("ok") || line.startsWith(QLatin1String("*** in database"))) continue;
        if (lines++ < kMaxProblems) v.problems.append(line);
      }
    }
  } catch (const StoreError& e) {
    brokeOff = true;
    v.problems.append(QStringLiteral("Sprawdzanie przerwane: %1").arg(e.text()));
  }
  if (!brokeOff) {
    try {
      const Counter c = counter(name);
      v.counterBehind = c.behind();
      if (c.behind())
        v.problems.append(QStringLiteral("Licznik %1 jest mniejszy od największego klucza %2").arg(c.counter).arg(c.largestKey));
    } catch (const StoreError& e) {
      brokeOff = true;
      v.problems.append(QStringLiteral("Sprawdzanie licznika przerwane: %1").arg(e.text()));
    }
  }
  report(Phase::Data, 100);
  if (brokeOff) v.status = Status::NotCompleted;
  else if (!v.problems.isEmpty()) v.status = Status::Complete;
  return v;
}

}  // namespace store::tableutil
