// kwz processes / samples: the stored processes and their samples.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/processfilteroptions.h"
#include "cli/verbs.h"
#include "store/engine/recordjson.h"
#include "store/module/csvexport.h"
#include "store/module/toolaccess.h"

namespace {

// The same bytes a saved file holds, so `> plik.csv` gives that file.
int outCsv(const store::CsvTable& table) {
  // Flushes stdio before a QFile writes to the same stdout, so any text already buffered comes
  // first and the CSV bytes are not mixed into it.
  std::fflush(stdout);
  QFile out;
  // A failure to open, a short write or a failed flush all give the same message.
  if (!out.open(stdout, QIODevice::WriteOnly) || out.write(store::csvBytes(table)) < 0 || !out.flush())
    return cli::fail(QStringLiteral("Nie można zapisać na standardowe wyjście"));
  return 0;
}

// Lists the filtered processes. With --csv the CSV export is written and nothing else. Otherwise
// each record of Tab_procmain is walked in dataset order and joined with its sample count.
int processes(const QStringList& args) {
  cli::Options opt(args, QStringList{QStringLiteral("data")} + cli::processFilterOptions(),
                   {QStringLiteral("json"), QStringLiteral("csv")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  int status = 0;
  const auto dm = cli::openFilteredProcesses(opt, &status);
  if (!dm) return status;
  if (opt.has(QStringLiteral("csv"))) return outCsv(store::processListCsv(*dm));
  store::Dataset& t = *dm->Tab_procmain;
  // The columns put into each JSON row, built once and kept for later calls.
  static const QStringList fields{QStringLiteral("Lp"),
                                  QStringLiteral("Id_sterownika"),
                                  QStringLiteral("DataGodzina"),
                                  QStringLiteral("Id_procesu"),
                                  QStringLiteral("NrProgramu"),
                                  QStringLiteral("NumerKolejny"),
                                  QStringLiteral("AlarmStatus"),
                                  QStringLiteral("AlarmNumer"),
                                  QStringLiteral("KoniecDT"),
                                  QStringLiteral("Bits"),
                                  QStringLiteral("ID_Mask"),
                                  QStringLiteral("nazwa_procesu"),
                                  QStringLiteral("Nazwa_sterownika")};
  QJsonArray rows;
  for (t.first(); !t.eof(); t.next()) {
    QJsonObject o = store::recordToJson(t.current(), fields);
    // Runs one COUNT query per process, so the cost grows with the number of listed processes.
    const int samples = dm->database()
                            .scalar(QStringLiteral("SELECT COUNT(*) FROM \"pro_data\" WHERE \"Lp_main\" = ?"),
                                    {t.value(QStringLiteral("Lp"))})
                            .toInt();
    // LiczbaProbek is added next to the record fields and also ends the text line.
    o.insert(QStringLiteral("LiczbaProbek"), samples);
    rows.append(o);
    // Without --json a tab-separated line is printed per process; with it, the array is printed
    // once after the loop.
    if (!opt.has(QStringLiteral("json")))
      cli::out(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6 próbek")
                   .arg(t.text(QStringLiteral("Lp")), t.text(QStringLiteral("DataGodzina")),
                        t.text(QStringLiteral("Id_procesu")), t.text(QStringLiteral("nazwa_procesu")),
                        t.text(QStringLiteral("Nazwa_sterownika")))
                   .arg(samples));
  }
  if (opt.has(QStringLiteral("json"))) cli::outJson(QJsonDocument(rows));
  return 0;
}

// Prints one process's samples as CSV, JSON or text. --process must be a number from 1 to the int
// maximum.
int samples(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data"), QStringLiteral("process")},
                   {QStringLiteral("json"), QStringLiteral("csv")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  if (!opt.has(QStringLiteral("process"))) return cli::fail(QStringLiteral("podaj --process LP"), 2);
  const auto lp = opt.number(QStringLiteral("process"), 1, std::numeric_limits<int>::max());
  if (!lp) return cli::fail(opt.error(), 2);
  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  if (opt.has(QStringLiteral("csv"))) {
    // An empty optional means there is no such process.
    const auto table = store::processSamplesCsv(*dm, *lp);
    if (!table) return cli::fail(QStringLiteral("Brak procesu nr %1").arg(*lp));
    return outCsv(*table);
  }
  // A process that does not exist is said so, not printed as one without samples.
  if (dm->database().scalar(QStringLiteral("SELECT COUNT(*) FROM \"pro_main\" WHERE \"Lp\" = ?"), {*lp}).toInt() == 0)
    return cli::fail(QStringLiteral("Brak procesu nr %1").arg(*lp));
  // A separate dataset on pro_data, filtered to the given Lp, so only that process's samples are
  // walked.
  store::Dataset samples(dm->database(), QStringLiteral("pro_data"));
  samples.setFilterCondition(QStringLiteral("\"Lp_main\" = ?"), {*lp});
  samples.setFiltered(true);
  samples.open();
  QStringList fields;
  // The columns are read from the table definition, so every column appears, in the definition's
  // order.
  for (const auto& f : samples.definition().fields) fields.append(f.name);
  QJsonArray rows;
  for (samples.first(); !samples.eof(); samples.next()) {
    rows.append(store::recordToJson(samples.current(), fields));
    if (!opt.has(QStringLiteral("json"))) {
      QStringList cells;
      // Text mode uses each field's display text, joined with tabs.
      for (const QString& f : fields) cells.append(samples.current().displayText(f));
      cli::out(cells.join(QLatin1Char('\t')));
    }
  }
  if (opt.has(QStringLiteral("json"))) cli::outJson(QJsonDocument(rows));
  return 0;
}

}  // namespace

KWZ_VERB(QStringLiteral("processes"),
         QStringLiteral(
             "[--data KATALOG] [--controller ID] [--from DATA] [--to DATA] [--product ID] [--program N] [--json | "
             "--csv]"),
         QStringLiteral("procesy przechodzące przez filtr listy procesów, w kolejności dat"), processes);
KWZ_VERB(QStringLiteral("samples"), QStringLiteral("[--data KATALOG] --process LP [--json | --csv]"),
         QStringLiteral("próbki procesu w kolejności Lp"), samples);
