#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "processes/chartseries.h"
#include "processes/chartsettingsapply.h"

class QLabel;
class QPushButton;
class QCPAxis;
class QCustomPlot;
class QCPItemStraightLine;

namespace shell {
struct Session;
}
namespace store {
class TDataModule1;
}

namespace processes {

class StepLineLayer;

// "Wykres procesu": the samples of the process under the process list's
// cursor against time, with set values, step lines, the smoke temperature
// of the thawing chamber and a crosshair readout. The decisions (readout,
// step lines, settings) are plain functions of processes::chart; the window
// only puts them on screen.
class TFrmWykres final : public QDialog {
  Q_OBJECT
 public:
  TFrmWykres(shell::Session& session, QWidget* parent = nullptr);
  ~TFrmWykres() override;

  // The chart settings window (modal); true when it closed with OK, and
  // the settings are then applied again. "Ustaw" stays disabled without it.
  std::function<bool(QWidget* owner)> openChartSettings;
  // The printout on the printer (an empty file) or into a PDF file;
  // "Drukuj" and "Do PDF" stay disabled without it.
  std::function<void(TFrmWykres&, const QString& pdfFile)> printChart;
  // The PDF file "Do PDF" writes to, proposed as `suggested`; empty when
  // the user gave up. A save dialog unless set otherwise.
  std::function<QString(QWidget* parent, const QString& suggested)> choosePdf;

  // "Drukuj" and "Do PDF"; false when nothing was asked of the printout.
  bool print();
  bool printToPdf();
  // "wykres_<Lp>_<date>.pdf" for the process shown.
  QString suggestedPdfName() const;

  // What every opening does: the readout emptied, the current process's
  // heading and samples, the settings applied.
  void open();
  // The samples and the controller's type of a process, as open() takes
  // them from the store.
  void showData(chart::ChartData data, const QString& typeText);
  // The current row of the settings table (nothing when it is empty).
  void applySettings();
  void applySettings(const chart::ChartSettings& s);
  bool settingsAllowed() const;

  // The crosshair at a time (key of the time axis) and the readout there;
  // leaving the plot hides the crosshair and empties the time.
  void pointAt(double key);
  void leavePlot();

  // The step lines of the last drawing (empty when they are off or the type
  // has none).
  const std::vector<chart::StepLine>& stepLinesDrawn() const { return drawnSteps_; }
  const chart::ChartData& data() const { return data_; }
  const chart::ChartSettings& settings() const { return settings_; }
  QCustomPlot* plot() const { return plot_; }
  bool smokeShown() const;
  QString heading() const;
  // Redraws at once (the screen's later paint does the same).
  void redraw();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void done(int result) override;

 private:
  // The axis over the samples drawn; a value axis with a little room above
  // and below, so a line along its highest or lowest value does not merge
  // with the frame.
  void fitToSamples(QCPAxis* axis);
  friend class StepLineLayer;
  void buildLayout();
  void paintLegend();
  int firstShown() const;
  void clearReadout();
  QLabel* field(const char* name);

  shell::Session& session_;
  store::TDataModule1& dm_;
  QCustomPlot* plot_ = nullptr;
  chart::ChartGraphs graphs_;
  StepLineLayer* steps_ = nullptr;
  QCPItemStraightLine* crosshair_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* phaseCaption_ = nullptr;
  QLabel* phaseName_ = nullptr;
  std::array<QLabel*, 4> legend_{};
  QPushButton* settingsButton_ = nullptr;
  QPushButton* printButton_ = nullptr;
  QPushButton* pdfButton_ = nullptr;
  QString processLp_;
  chart::ChartData data_;
  chart::ChartSettings settings_;
  bool haveSettings_ = false;
  QString typeUpper_;
  std::optional<QStringList> stepNames_;
  std::vector<chart::StepLine> drawnSteps_;
};

}  // namespace processes
