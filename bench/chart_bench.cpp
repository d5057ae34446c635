// The process chart on a 30-day process at one sample a minute (43 200
// samples): opened and redrawn in TFrmWykres against a bare QCustomPlot
// drawing the same points at the same size, in the same run.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>

#include "processes/chartseries.h"
#include "processes/tfrmwykres.h"
#include "qcustomplot.h"
#include "shell/session.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace {

using namespace processes::chart;

constexpr int kSamples = 30 * 24 * 60;

// A smoking process: chamber and core temperature climbing and holding,
// humidity falling, set values in steps, a phase change every eight hours.
ChartData thirtyDays() {
  ChartData d;
  const double start = timeKey(DateTime::fromParts(2024, 3, 1).value());
  for (int i = 0; i < kSamples; ++i) {
    std::array<double, kSeriesCount> v{};
    const double h = i / 60.0;
    v[TempKomory] = 60 + 20 * std::sin(h / 5);
    v[TempBatonu] = 55 + 15 * std::sin(h / 5 - 0.5);
    v[Wilgotn] = 70 - 20 * std::cos(h / 7);
    v[ZadTempKomory] = 60 + 10 * (i / 480 % 3);
    v[ZadTempBatonu] = 55 + 10 * (i / 480 % 3);
    v[ZadWilgotn] = 60;
    v[NrFazy] = 1 + i / 480 % 10;
    v[TempSmoke] = 40 + 5 * std::sin(h);
    d.append(start + 60.0 * i, v);
  }
  return d;
}

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<store::TDataModule1> dm;
  shell::Session session;
  Fixture() {
    store::DataModuleOptions o;
    o.directory = dir.filePath(QStringLiteral("DANE"));
    o.workingDirectory = dir.path();
    o.askAdministratorPassword = false;
    dm = std::make_unique<store::TDataModule1>(std::move(o));
    session.dataModule = dm.get();
    // The plant's settings row: all six series, step lines, width 3.
    store::Dataset& t = *dm->Tab_UstawWykres;
    if (!t.active()) t.open();
    t.append();
    t.setValue(QStringLiteral("Nazwa"), QStringLiteral("Zakładowe"));
    for (const char* f : {"OsLewaAutomat", "OsPrawaAutomat", "OsDolnaAutomat", "OsLewaGridVisible", "OsDolnaGridVisible",
                          "OsPrawaGridVisible", "ViewNaglowek", "NaWykTempBatonu", "NaWykTempKomory", "NaWykWilgotnosc",
                          "NaWykZadTBatonu", "NaWykZadTKomory", "NaWykZadWilgotnosc"})
      t.setValue(QString::fromLatin1(f), true);
    t.setValue(QStringLiteral("Grub_Linii"), 3);
    t.post();
  }
};

void BM_ChartAgainstBarePlot(benchmark::State& state) {
  Fixture f;
  const ChartData data = thirtyDays();
  processes::TFrmWykres window(f.session);
  window.resize(1200, 700);
  window.show();  // the layout gives the plot its real size
  QCustomPlot bare;
  bare.resize(window.plot()->size());
  bare.show();
  // The same look as the chart's: stairs, width 3, dotted set values of the
  // width the chart gives them with it.
  for (int s = 0; s < 6; ++s) {
    bare.addGraph(bare.xAxis, s == 2 || s == 5 ? bare.yAxis2 : bare.yAxis);
    bare.graph(s)->setLineStyle(QCPGraph::lsStepLeft);
    bare.graph(s)->setPen(QPen(Qt::red, s < 3 ? 3 : dottedWidth(3), s < 3 ? Qt::SolidLine : Qt::DotLine));
  }
  double chartMs = 0, bareMs = 0;
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    // Opening: the samples, the settings row, one drawing with step lines.
    window.showData(data, QStringLiteral("typ: pvx5300"));
    chartMs += timer.nsecsElapsed() / 1e6;

    timer.start();
    const QVector<double> keys(data.x.begin(), data.x.end());
    for (int s = 0; s < 6; ++s) {
      bare.graph(s)->setData(keys, QVector<double>(data.y[s].begin(), data.y[s].end()), true);
    }
    bare.rescaleAxes();
    bare.replot(QCustomPlot::rpImmediateRefresh);
    bareMs += timer.nsecsElapsed() / 1e6;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["chart_ms"] = chartMs / n;
  state.counters["bare_ms"] = bareMs / n;
  state.counters["ratio"] = chartMs / bareMs;
  state.counters["plot_px"] = window.plot()->width() * window.plot()->height();
  state.counters["steps_drawn"] = static_cast<double>(window.stepLinesDrawn().size());
}

// Moving the crosshair over the full 30 days: the readout and the cursor
// layer's repaint, per mouse position.
void BM_CrosshairMove(benchmark::State& state) {
  Fixture f;
  processes::TFrmWykres window(f.session);
  window.resize(1200, 700);
  window.show();
  window.showData(thirtyDays(), QStringLiteral("typ: pvx5300"));
  const auto range = window.plot()->xAxis->range();
  int i = 0;
  for (auto _ : state) {
    window.pointAt(range.lower + range.size() * ((i++ * 37) % 1000) / 1000.0);
  }
}

}  // namespace

BENCHMARK(BM_ChartAgainstBarePlot)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CrosshairMove)->Unit(benchmark::kMicrosecond);
