// kwz print chart: the chart printout of one process as a PDF file, the
// page the chart window's "Do PDF" writes, for scheduled reports. The chart
// is drawn by the window's own code; no window is shown.
#include <limits>

#include "cli/chartsettingsrow.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "processes/printchartwindow.h"
#include "processes/tfrmwykres.h"
#include "reports/reporttext.h"
#include "shell/session.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"
#include "store/module/toolaccess.h"

namespace {

int printChart(const QStringList& args) {
  cli::Options opt(args,
                   {QStringLiteral("data"), QStringLiteral("process"), QStringLiteral("settings"), QStringLiteral("pdf")},
                   {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  if (!opt.has(QStringLiteral("process"))) return cli::fail(QStringLiteral("podaj --process LP"), 2);
  if (opt.value(QStringLiteral("pdf")).isEmpty()) return cli::fail(QStringLiteral("podaj --pdf PLIK"), 2);
  const auto lp = opt.number(QStringLiteral("process"), 1, std::numeric_limits<int>::max());
  if (!lp) return cli::fail(opt.error(), 2);

  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  try {
    store::Dataset& process = *dm->Tab_procmain;
    if (!process.active()) process.open();
    if (!process.locate({QStringLiteral("Lp")}, {*lp})) return cli::fail(QStringLiteral("Brak procesu nr %1").arg(*lp));
    if (const QString wrong = cli::positionChartSettings(*dm, opt.value(QStringLiteral("settings")),
                                                         opt.has(QStringLiteral("settings")));
        !wrong.isEmpty())
      return cli::fail(wrong);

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
  } catch (const store::StoreError& e) {
    return cli::fail(e.text());
  }
}

}  // namespace

KWZ_VERB(QStringLiteral("print chart"), QStringLiteral("[--data KATALOG] --process LP [--settings NAZWA] --pdf PLIK"),
         QStringLiteral("wykres procesu do pliku PDF, ta sama strona co \"Do PDF\" okna wykresu; bez --settings "
                        "ustawienie wykresu wybrane na stanowisku"),
         printChart);
