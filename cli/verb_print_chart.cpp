// kwz print chart: the chart printout of one process as a PDF file, the
// page the chart window's "Do PDF" writes, for scheduled reports. The chart
// is drawn by the window's own code; no window is shown.
#include "cli/options.h"
#include "cli/output.h"
#include "cli/printsource.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "processes/printchartwindow.h"
#include "processes/tfrmwykres.h"
#include "reports/reporttext.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"
#include "store/module/toolaccess.h"

namespace {

int printChart(const QStringList& args) {
  cli::Options opt(args,
                   {QStringLiteral("data"), QStringLiteral("process"), QStringLiteral("settings"), QStringLiteral("pdf")},
                   {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  QString error;
  const auto lp = cli::printedProcessOption(opt, &error);
  if (!lp) return cli::fail(error, 2);

  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  // A store error ends the verb with its message (kwz's main says it).
  if (const QString wrong = cli::positionPrintSource(*dm, *lp, opt); !wrong.isEmpty()) return cli::fail(wrong);

  shell::Session session;
  session.dataModule = dm.get();
  processes::TFrmWykres chart(session);
  chart.open();
  const QString file = opt.value(QStringLiteral("pdf"));
  const processes::chartprint::Page page =
      processes::chartPageFor(chart, *dm, Clock::current().now().qdatetime().date());
  if (processes::chartprint::writeChartPdf(file, *chart.plot(), page,
                                           reports::ReportTextExpansion::forCurrentProcess(*dm), &error))
    return 0;
  return cli::fail(QStringLiteral("Nie można zapisać pliku PDF \"%1\": %2").arg(file, error));
}

}  // namespace

KWZ_VERB(QStringLiteral("print chart"), QStringLiteral("[--data KATALOG] --process LP [--settings NAZWA] --pdf PLIK"),
         QStringLiteral("wykres procesu do pliku PDF, ta sama strona co \"Do PDF\" okna wykresu; bez --settings "
                        "ustawienie wykresu wybrane na stanowisku"),
         printChart);
