// kwz print table: the table printout of one process as a PDF file, the
// same pages the process list prints, for scheduled reports.
#include <QDateTime>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/printsource.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "reports/tableprintout.h"
#include "store/module/samplerange.h"
#include "store/module/toolaccess.h"

namespace {

// A moment in one of the program's forms; a bare date is its midnight.
std::optional<DateTime> momentOption(const cli::Options& opt, const QString& name, QString* error) {
  // On a parse failure the error names the option and the value. The caller still receives the
  // empty optional and has to check it.
  const auto t = DateTime::parse(opt.value(name));
  if (!t)
    *error = QStringLiteral("Opcja --%1: \"%2\" nie jest chwilą rrrr-mm-dd gg:mm:ss, rrrr-mm-dd gg:mm ani rrrr-mm-dd")
                 .arg(name, opt.value(name));
  return t;
}

// Checks the process number and the optional --from/--to moments, positions the store on the
// process, builds the sample range and writes the table PDF. Store errors thrown on the way become
// a failure message.
int printTable(const QStringList& args) {
  cli::Options opt(args,
                   {QStringLiteral("data"), QStringLiteral("process"), QStringLiteral("from"), QStringLiteral("to"),
                    QStringLiteral("settings"), QStringLiteral("pdf")},
                   {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  QString error;
  const auto lp = cli::printedProcessOption(opt, &error);
  if (!lp) return cli::fail(error, 2);
  std::optional<DateTime> from, to;
  // The assignment sits inside the condition, so a moment is parsed only when its option is
  // present, and a bad value ends the verb.
  if (opt.has(QStringLiteral("from")) && !(from = momentOption(opt, QStringLiteral("from"), &error)))
    return cli::fail(error, 2);
  if (opt.has(QStringLiteral("to")) && !(to = momentOption(opt, QStringLiteral("to"), &error)))
    return cli::fail(error, 2);

  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  try {
    // A non-empty string is the refusal text from positioning the datasets on the process and its
    // settings.
    if (const QString wrong = cli::positionPrintSource(*dm, *lp, opt); !wrong.isEmpty()) return cli::fail(wrong);
    store::Dataset& process = *dm->Tab_procmain;

    // One end given: the other is where the range dialog would put it.
    store::SampleRange range;
    // With neither end given the range is left as constructed, which the later whole() check
    // treats as the entire process. With only --from given, the end is taken from the process
    // start, KoniecDT and the last sample time.
    if (from || to) {
      // A process without DataGodzina falls back to a default DateTime as its start.
      const DateTime start = process.asDateTime(QStringLiteral("DataGodzina")).value_or(DateTime());
      range.from = from.value_or(start);
      range.to = to ? *to
                    : store::defaultRangeEnd(start, process.asDateTime(QStringLiteral("KoniecDT")),
                                             store::lastSampleTime(dm->database(), *lp));
      // Refuses a range that ends before it starts, for example --from 2024-05-02 --to 2024-05-01.
      if (range.to < range.from) return cli::fail(QStringLiteral("Błędnie ustawiony zakres czasu"), 2);
    }

    // Written whole or not at all: no file when nothing was printed.
    const QString file = opt.value(QStringLiteral("pdf"));
    using Outcome = reports::QR_WYDRUK_TAB::Outcome;
    QString writeError;
    const Outcome outcome =
        reports::writeProcessTablePdf(*dm, file, range, Clock::current().now().qdatetime(), &writeError);
    // Every outcome is handled. DeviceFailed falls out of the switch to the write-error message
    // that follows.
    switch (outcome) {
      case Outcome::Printed:
        return 0;
      case Outcome::NoSamples:
        // The message says whether the whole process or only the given range had no samples.
        return cli::fail(range.whole() ? QStringLiteral("Proces nr %1 nie ma próbek; nie zapisano pliku").arg(*lp)
                                       : QStringLiteral("Proces nr %1 nie ma próbek w podanym zakresie; nie "
                                                        "zapisano pliku")
                                             .arg(*lp));
      case Outcome::DeviceFailed:
        break;
    }
    return cli::fail(QStringLiteral("Nie można zapisać pliku PDF \"%1\": %2").arg(file, writeError));
  } catch (const store::StoreError& e) {
    return cli::fail(e.text());
  }
}

}  // namespace

KWZ_VERB(QStringLiteral("print table"),
         QStringLiteral("[--data KATALOG] --process LP [--from T] [--to T] [--settings NAZWA] --pdf PLIK"),
         QStringLiteral("wydruk tabeli próbek procesu do pliku PDF; T: rrrr-mm-dd gg:mm:ss, rrrr-mm-dd gg:mm lub "
                        "rrrr-mm-dd (północ), oba końce włącznie; bez --from/--to cały proces, brak jednego końca: "
                        "początek procesu albo jego koniec (bez końca: ostatnia próbka)"),
         printTable);
