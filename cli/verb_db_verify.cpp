// kwz db verify: each table of a station database checked, and with
// --rebuild the damaged ones repaired as the main program's "Przebudowa
// bazy" repairs them. Run it with the station closed: a rebuild replaces
// tables a download writes to.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "store/access/aliases.h"
#include "store/engine/database.h"
#include "store/tableutil/checktables.h"

namespace {

using store::tableutil::CheckReport;
using store::tableutil::TableCheck;
using store::tableutil::Verification;

// --data, or the default alias's directory as the main program would open
// it; nothing is registered or created on the way.
QString dataDirectory(const cli::Options& opt) {
  // A given --data is made absolute against the current directory.
  if (opt.has(QStringLiteral("data"))) return QDir(opt.value(QStringLiteral("data"))).absolutePath();
  const store::aliases::AliasRegistry registry;
  // The default alias's registered path is used, falling back to kDefaultPath when the registry
  // has none. A relative result is resolved against the current directory and cleaned.
  QString path = registry.path(QString::fromLatin1(store::aliases::kDefaultAlias));
  if (path.isEmpty()) path = QString::fromLatin1(store::aliases::kDefaultPath);
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// The status as a number together with its text and the list of problems.
QJsonObject verificationJson(const Verification& v) {
  return {{QStringLiteral("status"), static_cast<int>(v.status)},
          {QStringLiteral("text"), store::tableutil::statusText(v.status)},
          {QStringLiteral("problems"), QJsonArray::fromStringList(v.problems)}};
}

// Every table carries its status and problems from before. The counter appears only when the table
// has one, "rebuilt" and "after" only with --rebuild, and the rebuild details only for a table
// that was rebuilt.
QJsonObject tableJson(const TableCheck& c, bool rebuildAsked) {
  QJsonObject o{{QStringLiteral("table"), c.table},
                {QStringLiteral("status"), static_cast<int>(c.before.status)},
                {QStringLiteral("problems"), QJsonArray::fromStringList(c.before.problems)}};
  if (c.counterBefore.hasCounter)
    o.insert(QStringLiteral("counter"),
             QJsonObject{{QStringLiteral("value"), c.counterBefore.counter},
                         {QStringLiteral("largestKey"), c.counterBefore.largestKey},
                         {QStringLiteral("repaired"), c.counterRepaired}});
  if (!rebuildAsked) return o;
  o.insert(QStringLiteral("rebuilt"), c.rebuilt);
  if (c.rebuilt)
    o.insert(QStringLiteral("rebuild"),
             QJsonObject{{QStringLiteral("ok"), c.rebuild.ok},
                         {QStringLiteral("error"), c.rebuild.error},
                         {QStringLiteral("rowsCopied"), c.rebuild.rowsCopied},
                         {QStringLiteral("rowsUnreadable"), c.rebuild.rowsUnreadable},
                         {QStringLiteral("rowsRefused"), c.rebuild.rowsRefused},
                         {QStringLiteral("sideTable"), c.rebuild.sideTable},
                         {QStringLiteral("warning"), c.rebuild.warning}});
  o.insert(QStringLiteral("after"), verificationJson(c.after));
  return o;
}

// One tab-separated line: table, status number, and the first problem, or "ok" when the table is
// not damaged.
QString tableLine(const TableCheck& c, bool rebuildAsked) {
  QString line = QStringLiteral("%1\t%2\t%3")
                     .arg(c.table)
                     .arg(static_cast<int>(c.before.status))
                     .arg(c.before.damaged() ? c.before.problems.value(0) : QStringLiteral("ok"));
  if (!rebuildAsked) return line;
  // A successful rebuild adds the row counts, and a failed one adds its error text. A table that
  // was not rebuilt gets nothing here.
  if (c.rebuilt && c.rebuild.ok) {
    line += QStringLiteral("\tprzebudowana: wierszy %1, nieczytelnych %2, odrzuconych %3")
                .arg(c.rebuild.rowsCopied)
                .arg(c.rebuild.rowsUnreadable)
                .arg(c.rebuild.rowsRefused);
    if (!c.rebuild.sideTable.isEmpty()) line += QStringLiteral(" (w tabeli %1)").arg(c.rebuild.sideTable);
  } else if (c.rebuilt) {
    line += QStringLiteral("\t") + c.rebuild.error;
  }
  // A repaired counter was set to the largest key found before the repair.
  if (c.counterRepaired) line += QStringLiteral("\tlicznik ustawiony na %1").arg(c.counterBefore.largestKey);
  // Marks any table that soundNow() still reports as damaged, whether or not it was rebuilt.
  if (!c.soundNow()) line += QStringLiteral("\tNADAL USZKODZONA");
  return line;
}

int verify(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data")}, {QStringLiteral("rebuild"), QStringLiteral("json")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  const bool rebuild = opt.has(QStringLiteral("rebuild"));
  const QString directory = dataDirectory(opt);

  CheckReport report;
  // With --rebuild, checkTables both checks and rebuilds, with "oper" passed as the table to leave
  // out. It also fills leftOut.
  if (rebuild) {
    // The users' table is never rebuilt; it is still verified below.
    report = store::tableutil::checkTables(directory, {QStringLiteral("oper")});
  } else {
    // Without --rebuild only verification and the counter are read. after is set equal to before
    // because nothing is changed.
    store::tableutil::TableUtility util(directory);
    report.failure = util.openError();
    if (report.failure.isEmpty()) {
      for (const QString& t : util.tables()) {
        TableCheck c;
        c.table = t;
        c.before = util.verify(t);
        c.after = c.before;
        // A counter that cannot be read is kept in counterError, so the remaining tables are still
        // checked.
        try {
          c.counterBefore = util.counter(t);
        } catch (const store::StoreError& e) {
          c.counterError = e.text();
        }
        report.tables.append(c);
      }
    }
  }
  // An open error, or a failure reported by checkTables, ends the verb before any table is
  // printed.
  if (!report.failure.isEmpty()) return cli::fail(report.failure);
  // Left out of the rebuild, still verified.
  store::tableutil::TableUtility util(directory);
  // Tables reported in leftOut are verified with a fresh TableUtility and added with the same
  // status before and after.
  for (const QString& t : report.leftOut) {
    TableCheck c;
    c.table = t;
    c.before = util.verify(t);
    c.after = c.before;
    report.tables.append(c);
  }

  // The database path reported in the JSON output.
  const QString file = QDir(directory).filePath(QString::fromLatin1(store::Database::kFileName));
  if (opt.has(QStringLiteral("json"))) {
    QJsonArray tables;
    for (const TableCheck& c : report.tables) tables.append(tableJson(c, rebuild));
    cli::outJson(QJsonDocument(QJsonObject{{QStringLiteral("database"), file},
                                           {QStringLiteral("ok"), report.stillDamaged() == 0},
                                           {QStringLiteral("tables"), tables}}));
  } else {
    for (const TableCheck& c : report.tables) cli::out(tableLine(c, rebuild));
  }
  // Exit 1 as soon as stillDamaged() counts any table, in both output modes.
  return report.stillDamaged() == 0 ? 0 : 1;
}

}  // namespace

KWZ_VERB(QStringLiteral("db verify"), QStringLiteral("[--data KATALOG] [--rebuild] [--json]"),
         QStringLiteral("sprawdza każdą tabelę bazy (stan 0-4); z --rebuild przebudowuje uszkodzone (bez tabeli "
                        "użytkowników) i ustawia licznik; wynik 1, gdy tabela pozostaje uszkodzona"),
         verify);
