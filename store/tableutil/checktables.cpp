/*
 * Checks each table a TableUtility lists in the data directory and gathers the outcome in a
 * CheckReport. Each table that is not left out is verified and rebuilt when its damage is
 * rebuildable and not confined to the counter. Its counter is then checked and repaired, with a
 * fresh verify after each repair. CheckEvents callbacks, each optional, receive status lines,
 * messages and progress.
 */
#include "store/tableutil/checktables.h"

#include <QDir>

#include "store/engine/storeerror.h"

namespace store::tableutil {

QString verificationLine(const Verification& v) {
  if (!v.damaged()) return QStringLiteral("Weryfikacja zakończona sukcesem.");
  return QStringLiteral("Weryfikacja zakończona BŁĘDEM ! %1").arg(static_cast<int>(v.status));
}

namespace {
void checkEach(TableUtility& util, const QString& dataDirectory, const QStringList& leaveOut, const CheckEvents& events,
               CheckReport& report) {
  const auto say = [](const std::function<void(const QString&)>& to, const QString& text) {
    if (to) to(text);
  };
  QStringList tables;
  for (const QString& t : util.tables()) {
    // Left-out names match case-insensitively and are recorded in leftOut rather than checked.
    if (leaveOut.contains(t, Qt::CaseInsensitive)) report.leftOut.append(t);
    else tables.append(t);
  }
  for (int i = 0; i < tables.size(); ++i) {
    TableCheck c;
    c.table = tables[i];
    say(events.status, QDir(dataDirectory).filePath(c.table));
    c.before = util.verify(c.table, events.task);
    c.after = c.before;
    // A table whose only fault is its counter skips the rebuild. c.rebuilt is set even when the
    // rebuild fails; text() tells the two apart by rebuild.ok.
    if (c.before.damaged() && c.before.rebuildable() && !c.before.onlyCounter()) {
      c.rebuild = util.rebuild(c.table, events.task);
      c.rebuilt = true;
      say(events.message, c.rebuild.ok ? QStringLiteral("OK.") : QStringLiteral("PROBLEM."));
      if (events.afterRebuild) events.afterRebuild();
      c.after = util.verify(c.table, events.task);
    }
    // The counter last: a rebuild has set it already, a sound table may
    // still have it behind.
    try {
      c.counterBefore = util.counter(c.table);
      if (c.counterBefore.behind()) {
        // Counts as repaired when the counter is no longer behind. The fresh verify updates
        // c.after.
        c.counterRepaired = !util.repairCounter(c.table).behind();
        c.after = util.verify(c.table, events.task);
      }
    } catch (const StoreError& e) {
      // A counter error is kept for this table and the loop goes on. A StoreError from verify or
      // rebuild leaves the loop and reaches checkTables instead.
      c.counterError = e.text();
    }
    say(events.message, verificationLine(c.after));
    report.tables.append(c);
    // Progress counts only checked tables: with 10 listed and 2 left out, the last call is (8, 8).
    if (events.overall) events.overall(i + 1, static_cast<int>(tables.size()));
  }
}
}  // namespace

CheckReport checkTables(const QString& dataDirectory, const QStringList& leaveOut, const CheckEvents& events) {
  CheckReport report;
  // An empty directory or a failed open returns at once with only failure set.
  if (dataDirectory.isEmpty()) {
    report.failure = QStringLiteral("Nie wiadomo jeszcze, gdzie jest baza danych (alias nie jest zapisany).");
    return report;
  }
  TableUtility util(dataDirectory);
  if (const QString why = util.openError(); !why.isEmpty()) {
    report.failure = why;
    return report;
  }
  try {
    checkEach(util, dataDirectory, leaveOut, events, report);
  } catch (const StoreError& e) {
    // The list of tables itself could not be read: nothing is said to be sound.
    report.failure = e.text();
  }
  return report;
}


// A table with damage found, a counter that was behind, or both counts once. repaired counts those
// among them that are sound now.
int CheckReport::damaged() const {
  int n = 0;
  for (const auto& t : tables) n += t.damaged() || t.counterBefore.behind() ? 1 : 0;
  return n;
}

int CheckReport::repaired() const {
  int n = 0;
  for (const auto& t : tables) n += (t.damaged() || t.counterBefore.behind()) && t.soundNow() ? 1 : 0;
  return n;
}

// Counts every table not sound now, whether or not it was found damaged before.
int CheckReport::stillDamaged() const {
  int n = 0;
  for (const auto& t : tables) n += t.soundNow() ? 0 : 1;
  return n;
}

QString CheckReport::text() const {
  if (!failure.isEmpty()) return QStringLiteral("Nie można sprawdzić bazy danych:\r\n") + failure;
  QString t = QStringLiteral("Sprawdzanie bazy danych zakończone.\r\nSprawdzone tabele: %1, uszkodzone: %2, "
                             "naprawione: %3.")
                  .arg(tables.size())
                  .arg(damaged())
                  .arg(repaired());
  for (const TableCheck& c : tables) {
    // A table with nothing found that is sound now gets no line.
    if (!c.damaged() && !c.counterBefore.behind() && c.soundNow()) continue;
    QStringList parts;
    if (c.rebuilt) {
      if (c.rebuild.ok) {
        QString r = QStringLiteral("przebudowana, wierszy %1").arg(c.rebuild.rowsCopied);
        if (c.rebuild.rowsUnreadable > 0) r += QStringLiteral(", nieczytelnych %1").arg(c.rebuild.rowsUnreadable);
        if (c.rebuild.rowsRefused > 0)
          r += QStringLiteral(", odrzuconych przez klucze %1 (zachowane w tabeli %2)")
                   .arg(c.rebuild.rowsRefused)
                   .arg(c.rebuild.sideTable);
        parts.append(r);
        if (!c.rebuild.warning.isEmpty()) parts.append(c.rebuild.warning);
      } else {
        parts.append(c.rebuild.error);
      }
    } else if (c.before.damaged() && !c.before.onlyCounter()) {
      parts.append(c.before.problems.value(0));
    }
    if (c.counterBefore.behind())
      parts.append(QStringLiteral("licznik %1 ustawiony na %2").arg(c.counterBefore.counter).arg(c.counterBefore.largestKey));
    if (!c.counterError.isEmpty()) parts.append(c.counterError);
    if (!c.soundNow()) parts.append(QStringLiteral("NADAL USZKODZONA: %1").arg(c.after.problems.value(0)));
    t += QStringLiteral("\r\n") + c.table + QStringLiteral(": ") + parts.join(QStringLiteral("; "));
  }
  return t;
}

}  // namespace store::tableutil
