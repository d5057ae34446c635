/*
 * Photographs each tab of the chart settings window and prints the chart window to a temporary PDF
 * whose first page is rendered to a PNG. Both functions return early without a data module. The
 * printout falls back to an hour of made-up samples when the chart window opens with no data.
 */
#include "processes/shots_setchart.h"

#include <QApplication>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cmath>

#include "processes/chartprintout.h"
#include "processes/chartseries.h"
#include "processes/printchartwindow.h"
#include "processes/printer.h"
#include "processes/shots_chart.h"
#include "processes/shots_pdf.h"
#include "reports/reporttext.h"
#include "processes/tfrmwykres.h"
#include "processes/tfsetchart.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"

namespace processes::shots {

void pictureChartSettings(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  // The plant's chart settings rows are added before the window is built over them. Without a tab
  // widget named PageControl1 the function returns with no pictures.
  addPlantChartSettings(session);
  TFsetChart window(session);
  window.show();
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
  if (!pages) return;
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    // Letting pending events run makes the newly selected tab paint before the window is
    // photographed.
    QApplication::processEvents();
    shoot(&window, QStringLiteral("setchart_page_%1").arg(i + 1));
  }
}

namespace {

// A smoking program's hour: the chamber heating up, the core following,
// humidity falling, in four steps.
chart::ChartData madeUpSamples() {
  // 61 samples one minute apart from 08:00. The chamber approaches 75 with a 12-minute constant
  // (i=12 gives about 54.8) and the core approaches 68. NrFazy is 1 + i/16, giving phases 1 to 4
  // (i=60 gives 4).
  chart::ChartData d;
  const DateTime start = DateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
  for (int i = 0; i <= 60; ++i) {
    std::array<double, chart::kSeriesCount> v{};
    v[chart::TempKomory] = 20 + 55 * (1 - std::exp(-i / 12.0));
    v[chart::TempBatonu] = 8 + 60 * (1 - std::exp(-i / 25.0));
    v[chart::Wilgotn] = 80 - i * 0.6;
    v[chart::ZadTempKomory] = i < 20 ? 60 : 75;
    v[chart::ZadTempBatonu] = 68;
    v[chart::ZadWilgotn] = i < 30 ? 70 : 40;
    v[chart::NrCyklu] = 1;
    v[chart::NrFazy] = 1 + i / 16;
    v[chart::TempSmoke] = 30 + i;
    d.append(chart::timeKey(DateTime::fromMs(start.ms() + i * 60'000)), v);
  }
  return d;
}

}  // namespace

bool pictureChartPrintout(shell::Session& session, const QString& pngFile) {
  if (!session.dataModule) return false;
  store::TDataModule1& dm = *session.dataModule;
  TFrmWykres window(session);
  window.open();
  // Made-up samples are shown only when opening the window produced no data.
  if (window.data().size() == 0) window.showData(madeUpSamples(), QStringLiteral("TYP: PVX5300"));

  // QTemporaryDir removes its folder when it goes out of scope, so the PDF exists only until
  // return, while the PNG goes to `pngFile` outside it. Because of &&, the page is not rendered
  // when printing failed.
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("wykres.pdf"));
  return printChartWindow(window, dm, pdf) && renderPdfFirstPage(pdf, pngFile);
}

}  // namespace processes::shots
