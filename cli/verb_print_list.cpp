// kwz print list: the short process list as a PDF file, for scheduled
// reports made without a window.
#include "cli/options.h"
#include "cli/output.h"
#include "cli/processfilteroptions.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "reports/shortlist.h"

namespace {

// Writes the short list of the processes that pass the list filter to the --pdf file, then prints
// the file name and the page count.
int printList(const QStringList& args) {
  cli::Options opt(args, QStringList{QStringLiteral("data"), QStringLiteral("pdf")} + cli::processFilterOptions(), {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  const QString pdf = opt.value(QStringLiteral("pdf"));
  // The filter options are optional, but --pdf is not: an empty value is refused before the store
  // is opened.
  if (pdf.isEmpty()) return cli::fail(QStringLiteral("podaj --pdf PLIK"), 2);
  int status = 0;
  // On failure this helper sets the exit status itself, and that status is returned unchanged.
  const auto dm = cli::openFilteredProcesses(opt, &status);
  if (!dm) return status;
  QString error;
  int pages = 0;
  // The subtitle comes from the filter now applied to the store, and the printout is stamped with
  // the current moment.
  if (!reports::writeShortListPdf(pdf, *dm->Tab_procmain, reports::ShortList::subtitle(dm->processFilter),
                                  Clock::current().now().qdatetime(), &error, &pages))
    return cli::fail(QStringLiteral("Nie można zapisać pliku %1: %2").arg(pdf, error));
  cli::out(QStringLiteral("%1: %2 str.").arg(pdf).arg(pages));
  return 0;
}

}  // namespace

KWZ_VERB(QStringLiteral("print list"),
         QStringLiteral("[--data KATALOG] [--controller ID] [--from DATA] [--to DATA] [--product ID] [--program N] "
                        "--pdf PLIK"),
         QStringLiteral("skrócona lista procesów przechodzących przez filtr listy procesów, do pliku PDF"), printList);
