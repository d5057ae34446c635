// kwz name add / list: the process names the monitor and the process list
// show, by product identifier (pro_name) and by program number
// (pro_name_prog), as the process names window keeps them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"
#include "store/module/toolaccess.h"

namespace {

// Limits that add checks before it writes anything, so a stored value stays within the width of
// the column named beside it.
constexpr int kIdCapacity = 20;     // pro_name.Id_procesu
constexpr int kNameCapacity = 100;  // Nazwaprocesu, NAZWAPROCESU
constexpr int kMaxProgram = 32767;  // pro_name_prog.PROGRAM

// Checks the options, opens the store and then edits or inserts one row. For example, `--program 7
// --name Suszenie` gives key 7 and keyField "PROGRAM" in Tab_procName_prog, and the output is
// "Dodano program 7: Suszenie", or "Zmieniono …" when 7 was already there.
int add(const QStringList& args) {
  cli::Options opt(args,
                   {QStringLiteral("data"), QStringLiteral("product"), QStringLiteral("program"), QStringLiteral("name")},
                   {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  // Exactly one of --product and --program is required: the two has() results are equal when both
  // are given or when neither is.
  const bool byProduct = opt.has(QStringLiteral("product"));
  if (byProduct == opt.has(QStringLiteral("program")))
    return cli::fail(QStringLiteral("podaj --product ID albo --program N"), 2);
  // Trimmed first, so a name of spaces only counts as empty. The length is counted in QString
  // characters.
  const QString name = opt.value(QStringLiteral("name")).trimmed();
  if (name.isEmpty()) return cli::fail(QStringLiteral("podaj --name NAZWA"), 2);
  if (name.size() > kNameCapacity)
    return cli::fail(QStringLiteral("Nazwa procesu może mieć najwyżej %1 znaków").arg(kNameCapacity), 2);
  // The QVariant holds a QString for a product or an int for a program, so one locate/setValue
  // path serves both tables.
  QVariant key;
  if (byProduct) {
    const QString id = opt.value(QStringLiteral("product")).trimmed();
    if (id.isEmpty() || id.size() > kIdCapacity)
      return cli::fail(QStringLiteral("Identyfikator wyrobu musi mieć od 1 do %1 znaków").arg(kIdCapacity), 2);
    key = id;
  } else {
    // Accepts only whole numbers from 0 to kMaxProgram. Otherwise the optional is empty and
    // opt.error() holds the reason.
    const auto program = opt.number(QStringLiteral("program"), 0, kMaxProgram);
    if (!program) return cli::fail(opt.error(), 2);
    key = *program;
  }

  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  // The table and its key column are chosen together from the key kind; the two must match for
  // locate to find anything.
  store::Dataset& t = byProduct ? *dm->Tab_procname : *dm->Tab_procName_prog;
  const QString keyField = byProduct ? QStringLiteral("Id_procesu") : QStringLiteral("PROGRAM");
  // Opens the dataset only if it is not already active.
  if (!t.active()) t.open();
  // A name given again for the same key replaces the one stored.
  const bool known = t.locate({keyField}, {key});
  // An existing row keeps its key and only its name changes; a new row needs the key set before
  // post.
  if (known) {
    t.edit();
  } else {
    t.append();
    t.setValue(keyField, key);
  }
  t.setValue(QStringLiteral("Nazwaprocesu"), name);
  t.post();
  cli::out(QStringLiteral("%1 %2: %3").arg(known ? QStringLiteral("Zmieniono") : QStringLiteral("Dodano"),
                                           byProduct ? QStringLiteral("wyrób ") + key.toString()
                                                     : QStringLiteral("program ") + key.toString(),
                                           name));
  return 0;
}

// Runs plain SELECTs against both tables, ordered by key. It prints tab-separated lines as the
// rows are read, or one JSON object at the end with --json.
int list(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data")}, {QStringLiteral("json")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  // Each table as a JSON array of {key: …, "name": …}, or lines "what\tkey\tname".
  const auto read = [&](const QString& sql, const QString& key, const QString& what, bool numericKey) {
    QJsonArray out;
    QSqlQuery q = dm->database().exec(sql);
    while (q.next()) {
      // With numericKey the key is written as a JSON number, otherwise as a string.
      out.append(QJsonObject{{key, numericKey ? QJsonValue(q.value(0).toInt()) : QJsonValue(q.value(0).toString())},
                             {QStringLiteral("name"), q.value(1).toString()}});
      if (!opt.has(QStringLiteral("json")))
        cli::out(QStringLiteral("%1\t%2\t%3").arg(what, q.value(0).toString(), q.value(1).toString()));
    }
    return out;
  };
  const QJsonArray products = read(
      QStringLiteral("SELECT \"Id_procesu\", \"Nazwaprocesu\" FROM \"pro_name\" ORDER BY \"Id_procesu\""),
      QStringLiteral("product"), QStringLiteral("wyrób"), false);
  const QJsonArray programs =
      read(QStringLiteral("SELECT \"PROGRAM\", \"NAZWAPROCESU\" FROM \"pro_name_prog\" ORDER BY \"PROGRAM\""),
           QStringLiteral("program"), QStringLiteral("program"), true);
  // The JSON object is written only after both tables are read, so a failure part way through
  // prints nothing in JSON mode.
  if (opt.has(QStringLiteral("json")))
    cli::outJson(QJsonDocument(
        QJsonObject{{QStringLiteral("products"), products}, {QStringLiteral("programs"), programs}}));
  return 0;
}

}  // namespace

KWZ_VERB(QStringLiteral("name add"), QStringLiteral("[--data KATALOG] (--product ID | --program N) --name NAZWA"),
         QStringLiteral("dodaje nazwę procesu dla identyfikatora wyrobu albo numeru programu (zastępuje nazwę już "
                        "zapisaną dla niego)"),
         add);
KWZ_VERB(QStringLiteral("name list"), QStringLiteral("[--data KATALOG] [--json]"),
         QStringLiteral("nazwy procesów według identyfikatora wyrobu i według numeru programu"), list);
