// kwz db init / check / functions: the database of a data directory.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "store/module/toolaccess.h"
#include "store/schema/content.h"

namespace {

// Empty when --data is not given; openForTool then gets the empty string.
QString dataDir(const cli::Options& opt) { return opt.value(QStringLiteral("data")); }

int init(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data")}, {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  const QString dir = dataDir(opt);
  // Checked before the open, because opening with Create would make the file exist in either case.
  // With no --data, existed is false, so the "ready" message is printed.
  const bool existed =
      !dir.isEmpty() && QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(store::Database::kFileName)));
  QString error;
  // Only init passes Create; check and functions open an existing database.
  auto dm = store::openForTool(dir, &error, store::ToolAccess::Create);
  if (!dm) return cli::fail(error);
  const QString path = QDir::toNativeSeparators(dm->database().filePath());
  cli::out(existed ? QStringLiteral("Baza danych już istnieje: %1").arg(path)
                   : QStringLiteral("Baza danych gotowa: %1").arg(path));
  return 0;
}

int check(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data")}, {QStringLiteral("json")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  QString error;
  auto dm = store::openForTool(dataDir(opt), &error);
  if (!dm) return cli::fail(error);
  store::Database& db = dm->database();
  QJsonArray tables;
  for (const QString& t : db.tableNames()) {
    // Rows are counted per table with COUNT(*), with the table name passed through store::quoted.
    const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(store::quoted(t))).toInt();
    tables.append(QJsonObject{{QStringLiteral("table"), t}, {QStringLiteral("rows"), rows}});
    if (!opt.has(QStringLiteral("json"))) cli::out(QStringLiteral("%1\t%2").arg(t).arg(rows));
  }
  // With --json one document carries the database path and the per-table counts. Otherwise the
  // tab-separated lines were already printed in the loop.
  if (opt.has(QStringLiteral("json")))
    cli::outJson(
        QJsonDocument(QJsonObject{{QStringLiteral("database"), db.filePath()}, {QStringLiteral("tables"), tables}}));
  return 0;
}

int functions(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data"), QStringLiteral("file")}, {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  QString error;
  auto dm = store::openForTool(dataDir(opt), &error);
  if (!dm) return cli::fail(error);
  // Without --file, the file is the one functionsFileFor derives from the database's directory.
  const QString file = opt.value(QStringLiteral("file"), store::content::functionsFileFor(dm->database().directory()));
  try {
    const auto loaded = store::content::loadFunctions(dm->database(), file);
    cli::out(
        QStringLiteral("Wczytano %1 funkcji (%2 pozycji opisu) z %3").arg(loaded.functions).arg(loaded.rows).arg(file));
  } catch (const store::StoreError& e) {
    // A StoreError from loadFunctions prints its text with the suffix and ends with cli::fail's
    // status.
    return cli::fail(e.text() + QStringLiteral(". Nic nie zmieniono."));
  }
  return 0;
}

}  // namespace

KWZ_VERB(QStringLiteral("db init"), QStringLiteral("[--data KATALOG]"),
         QStringLiteral("tworzy bazę danych w katalogu danych, gdy jej nie ma"), init);
KWZ_VERB(QStringLiteral("db check"), QStringLiteral("[--data KATALOG] [--json]"),
         QStringLiteral("otwiera bazę, wykonuje kroki aktualizacji i podaje tabele z liczbą wierszy"), check);
KWZ_VERB(QStringLiteral("db functions"), QStringLiteral("[--data KATALOG] [--file PLIK]"),
         QStringLiteral("wczytuje listę funkcji setupu (funcname, funpoz) z pliku"), functions);
