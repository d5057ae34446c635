/*
 * TFrmWykres shows the samples of the current process as a chart with a readout beside it. open()
 * reads the current Tab_procmain record, builds the heading and loads its sample table; showData
 * puts the drawable series into the graphs, fits the axes, applies the chart settings from
 * Tab_UstawWykres and redraws. Mouse moves over the plot, caught by the event filter, move a
 * crosshair on a buffered layer and fill the readout labels from data_. StepLineLayer reads the
 * window's data_, settings_ and stepNames_ on every drawing and records what it drew in
 * drawnSteps_. Printing, PDF output and the settings dialog go through the printChart, choosePdf
 * and openChartSettings callbacks, and their buttons are enabled only when those are set.
 */
#include "processes/tfrmwykres.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/clock.h"
#include "common/stationsettings.h"
#include "processes/pdfchooser.h"
#include "link/controllertypes.h"
#include "qcustomplot.h"
#include "shell/session.h"
#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace processes {

using namespace chart;

namespace {
// Only this controller type shows the smoke series and its legend box.
constexpr int kSmokeType = 11;  // "tdz6000"
// Object names of the readout labels, indexed by series; the last two series have no label and are
// skipped wherever the table is walked.
const char* const kFieldNames[kSeriesCount] = {
    "Edit_TempKomory",    "Edit_TempBatonu", "Edit_Wilgotn",   "Edit_ZadTempKomory",
    "Edit_ZadTempBatonu", "Edit_ZadWilgotn", "Edit_CzasCyklu", "Edit_ZadCzasCyklu",
    "Edit_Cykl",          nullptr,           nullptr};
}  // namespace

// Draws the step lines after the graphs on every drawing, from the range in
// view at that moment, so zooming and panning move them with the samples.
class StepLineLayer final : public QCPLayerable {
 public:
  StepLineLayer(TFrmWykres& window, QCustomPlot* plot) : QCPLayerable(plot), window_(window) {}

 protected:
  // Step lines are one pixel wide and drawn without antialiasing.
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
  // Clipped to the axis rectangle, so lines and labels never cover the axes.
  QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
  void draw(QCPPainter* painter) override {
    auto& w = window_;
    // Cleared first, so drawnSteps_ is empty whenever nothing is drawn: no settings, step lines
    // off, no step names for the type, or none of the three main series visible.
    w.drawnSteps_.clear();
    if (!w.haveSettings_ || !w.settings_.stepLines || !w.stepNames_ || w.firstShown() < 0) return;
    const QCPRange range = mParentPlot->xAxis->range();
    w.drawnSteps_ = stepLines(w.data_, visibleRange(w.data_, range.lower, range.upper), *w.stepNames_);
    const QRect area = mParentPlot->axisRect()->rect();
    const QColor colour = colourFromBgr(w.settings_.stepColour);
    // In screen pixels, not points: a printout scales the painter from the
    // screen's resolution to the printer's, and a size in points would be
    // scaled by the printer a second time.
    QFont font(QStringLiteral("Arial"));
    const double dpi = mParentPlot->logicalDpiY() > 0 ? mParentPlot->logicalDpiY() : 96;
    // With an 8-point plot font at 96 dpi the labels get (8 + 1) * 96 / 72 = 12 pixels.
    font.setPixelSize(static_cast<int>(std::lround((mParentPlot->font().pointSizeF() + 1) * dpi / 72.0)));
    painter->setFont(font);
    // Labels stand in rows: a label in row n starts n * rowHeight below the top of the axis
    // rectangle.
    const int rowHeight = QFontMetrics(font).height() + 2;
    // Vector output, such as a PDF, gets white label boxes; the screen uses the chart's background
    // colour.
    const QColor back =
        painter->modes().testFlag(QCPPainter::pmVectorized) ? QColor(Qt::white) : colourFromBgr(w.settings_.background);
    for (const StepLine& line : w.drawnSteps_) {
      const double px = mParentPlot->xAxis->coordToPixel(line.key);
      painter->setPen(QPen(colour, 1));
      painter->drawLine(QLineF(px, area.top(), px, area.bottom()));
      const QRectF box(px, area.top() + line.row * rowHeight, QFontMetrics(font).horizontalAdvance(line.label),
                       rowHeight - 2);
      // The box is filled so the label stays readable over the graphs.
      painter->fillRect(box, back);
      painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, line.label);
    }
  }

 private:
  TFrmWykres& window_;
};

TFrmWykres::TFrmWykres(shell::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), dm_(*session.dataModule) {
  setObjectName(QStringLiteral("FrmWykres"));
  setWindowTitle(QStringLiteral("Wykres procesu"));
  setMinimumSize(600, 300);
  // The default PDF chooser starts from the session's file path for the suggested name.
  choosePdf = [&session](QWidget* parent, const QString& suggested) {
    return choosePdfFile(parent, session.filePath(suggested));
  };
  buildLayout();
}

TFrmWykres::~TFrmWykres() = default;

void TFrmWykres::buildLayout() {
  plot_ = new QCustomPlot(this);
  plot_->setObjectName(QStringLiteral("Chart1"));
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  plot_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
  plot_->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  // Drawing without antialiasing while dragging keeps panning fast.
  plot_->setNoAntialiasingOnDrag(true);
  for (int s = 0; s < kSeriesCount; ++s) {
    graphs_.graph[s] = plot_->addGraph(plot_->xAxis, plot_->yAxis);
    // Adaptive sampling lets long series be drawn with fewer points.
    graphs_.graph[s]->setAdaptiveSampling(true);
  }
  steps_ = new StepLineLayer(*this, plot_);
  // The crosshair lives on its own buffered layer: moving it repaints that
  // layer alone, never the 43 200-point graphs.
  plot_->addLayer(QStringLiteral("cursor"), plot_->layer(QStringLiteral("main")), QCustomPlot::limAbove);
  plot_->layer(QStringLiteral("cursor"))->setMode(QCPLayer::lmBuffered);
  crosshair_ = new QCPItemStraightLine(plot_);
  crosshair_->setLayer(QStringLiteral("cursor"));
  crosshair_->setPen(QPen(Qt::black, 1));
  // Hidden until the mouse is over the plot area.
  crosshair_->setVisible(false);
  // Mouse tracking delivers moves without a pressed button; the event filter turns them into
  // crosshair positions.
  plot_->setMouseTracking(true);
  plot_->installEventFilter(this);
  applyDesignLook(*plot_, graphs_);

  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("Label_Naglowek"));
  // open() builds the heading with bold markup, so the label renders rich text.
  heading_->setTextFormat(Qt::RichText);

  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };
  auto* closeButton = button("Button_Zamknij", QStringLiteral("Zamknij"));
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  printButton_ = button("Button_Drukuj", QStringLiteral("Drukuj"));
  connect(printButton_, &QPushButton::clicked, this, [this] { print(); });
  pdfButton_ = button("Button_DoPDF", QStringLiteral("Do PDF"));
  pdfButton_->setToolTip(QStringLiteral("Wykres do pliku PDF"));
  connect(pdfButton_, &QPushButton::clicked, this, [this] { printToPdf(); });
  settingsButton_ = button("Button_Ustaw", QStringLiteral("Ustaw"));
  connect(settingsButton_, &QPushButton::clicked, this, [this] {
    // The chart is reapplied only when the settings dialog reports that it changed something.
    if (openChartSettings && settingsAllowed() && openChartSettings(this)) {
      applySettings();
      redraw();
    }
  });

  time_ = new QLabel(this);
  time_->setObjectName(QStringLiteral("Label_Czas"));
  auto* readout = new QGridLayout;
  auto caption = [this](const QString& text) { return new QLabel(text, this); };
  // These labels are found again by object name through field().
  auto value = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(48);
    return l;
  };
  readout->addWidget(caption(QStringLiteral(" Odczytane")), 0, 1);
  readout->addWidget(caption(QStringLiteral(" Zadane")), 0, 2);
  const QString rows[] = {QStringLiteral("T.Komory"), QStringLiteral("T.Batonu"), QStringLiteral(" Wilg.")};
  for (int i = 0; i < 3; ++i) {
    readout->addWidget(caption(rows[i]), i + 1, 0);
    readout->addWidget(value(kFieldNames[i]), i + 1, 1);
    // Row i pairs a read series with its set value three entries later, for example
    // Edit_TempKomory with Edit_ZadTempKomory.
    readout->addWidget(value(kFieldNames[i + 3]), i + 1, 2);
  }
  readout->addWidget(caption(QStringLiteral(" Cz.C.")), 4, 0);
  readout->addWidget(value(kFieldNames[CzasCyklu]), 4, 1);
  readout->addWidget(value(kFieldNames[ZadCzasCyklu]), 4, 2);
  readout->addWidget(caption(QStringLiteral(" Cykl")), 5, 0);
  readout->addWidget(value(kFieldNames[NrCyklu]), 5, 1);
  phaseCaption_ = caption(QStringLiteral(" Faza"));
  phaseName_ = value("Edit_Faza");
  readout->addWidget(phaseCaption_, 6, 0);
  readout->addWidget(phaseName_, 6, 1, 1, 2);

  auto* legend = new QVBoxLayout;
  const QString boxes[] = {QStringLiteral("T.Komory"), QStringLiteral("T.Batonu"), QStringLiteral("Wilgotność"),
                           QString()};
  for (int i = 0; i < 4; ++i) {
    legend_[i] = new QLabel(boxes[i], this);
    legend_[i]->setObjectName(QStringLiteral("Legend%1").arg(i + 1));
    legend_[i]->setAlignment(Qt::AlignCenter);
    legend_[i]->setAutoFillBackground(true);
    legend->addWidget(legend_[i]);
  }
  // The fourth box stands for the smoke series and is shown by showData only for the smoke type.
  legend_[3]->hide();

  auto* side = new QVBoxLayout;
  side->addWidget(closeButton);
  side->addWidget(printButton_);
  side->addWidget(pdfButton_);
  side->addWidget(settingsButton_);
  side->addWidget(time_);
  side->addLayout(readout);
  side->addLayout(legend);
  side->addStretch();

  auto* body = new QHBoxLayout;
  body->addWidget(plot_, 1);
  body->addLayout(side);
  auto* top = new QVBoxLayout(this);
  top->addWidget(heading_);
  top->addLayout(body, 1);
}

QLabel* TFrmWykres::field(const char* name) { return findChild<QLabel*>(QLatin1String(name)); }

bool TFrmWykres::settingsAllowed() const {
  // Administrators always; operators only when the station setting allows it.
  return session_.administrator || dm_.settings().flag(StationSettings::ChartButtonForOperator);
}

void TFrmWykres::open() {
  store::Dataset& process = *dm_.Tab_procmain;
  const int controller = process.asInt(QStringLiteral("Id_sterownika"));
  const QString type = dm_.ControllerTypeById(controller);
  const auto start = process.asDateTime(QStringLiteral("DataGodzina"));
  // Controller and process names are escaped because the heading is rich text.
  heading_->setText(QStringLiteral("<b>%1</b> Proces nr %2 dn: %3 %4 Program %5 %6")
                        .arg(dm_.ControllerField(controller, QStringLiteral("NazwaSterow")).toHtmlEscaped(),
                             process.text(QStringLiteral("Lp")), start ? start->dateText() : QString(),
                             start ? start->shortTimeText() : QString(), process.text(QStringLiteral("NrProgramu")),
                             process.text(QStringLiteral("nazwa_procesu")).toHtmlEscaped()));
  // Kept for the PDF name; empty when there is no process.
  processLp_ = process.isEmpty() ? QString() : process.text(QStringLiteral("Lp"));
  ChartData data;
  if (!process.isEmpty()) {
    // The sample table of this process's Lp; with no process the chart gets empty data.
    auto samples = dm_.newSampleTable(process.value(QStringLiteral("Lp")).toLongLong());
    data = loadSamples(*samples);
  }
  showData(std::move(data), type);
}

bool TFrmWykres::print() {
  if (!printChart) return false;
  // An empty file name sends the chart to the printer.
  printChart(*this, QString());
  // Redrawing afterwards hides the crosshair and repaints the screen chart.
  redraw();
  return true;
}

bool TFrmWykres::printToPdf() {
  if (!printChart) return false;
  // Without a chooser the file name stays empty and nothing is written.
  const QString file = choosePdf ? choosePdf(this, suggestedPdfName()) : QString();
  if (file.isEmpty()) return false;
  printChart(*this, file);
  redraw();
  return true;
}

QString TFrmWykres::suggestedPdfName() const {
  // For process Lp 125 the suggestion is built from "wykres_125" and the current time.
  const QString what = processLp_.isEmpty() ? QStringLiteral("wykres") : QStringLiteral("wykres_") + processLp_;
  return pdfFileName(what, Clock::current().now().qdatetime());
}

void TFrmWykres::showData(ChartData data, const QString& typeText) {
  // Button states are recomputed on every showing, as the callbacks may have been set after
  // construction.
  settingsButton_->setEnabled(settingsAllowed() && static_cast<bool>(openChartSettings));
  printButton_->setEnabled(static_cast<bool>(printChart));
  pdfButton_->setEnabled(static_cast<bool>(printChart));
  clearReadout();
  data_ = std::move(data);
  typeUpper_ = typeText.toUpper();
  // Step names depend on the controller type and the station's texts; the result may be empty, and
  // it is checked before each use.
  stepNames_ = stepNamesOfType(typeUpper_, dm_.settings().texts(StationSettings::TdzStepNames));
  const bool phase = showsPhaseName(typeUpper_);
  phaseCaption_->setVisible(phase);
  phaseName_->setVisible(phase);
  const bool smoke = kwzlink::TypeIndex(typeText) == kSmokeType;
  // Only the series that can be drawn get the samples: the others (cycle
  // times, numbers, the smoke of other types) are read from data_ alone,
  // and copying 43 200 points into each would cost as much as a drawing.
  const QVector<double> keys(data_.x.begin(), data_.x.end());
  for (int s = 0; s < kSeriesCount; ++s) {
    // Drawable are the series before CzasCyklu, plus the smoke series for the smoke type; the
    // final true passes the keys as already sorted.
    const bool drawable = s < CzasCyklu || (s == TempSmoke && smoke);
    if (drawable)
      graphs_.graph[s]->setData(keys, QVector<double>(data_.y[s].begin(), data_.y[s].end()), true);
    else
      graphs_.graph[s]->data()->clear();
  }
  // The smoke graph and its legend box are shown only for the smoke type.
  graphs_.graph[TempSmoke]->setVisible(smoke);
  legend_[3]->setVisible(smoke);
  legend_[3]->setText(dm_.settings().smokeLabelOrDefault());
  // Only the drawn series count: the hidden ones (cycle times, numbers)
  // carry values of another scale.
  for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) fitToSamples(axis);
  applySettings();
  redraw();
}

void TFrmWykres::applySettings() {
  store::Dataset& t = *dm_.Tab_UstawWykres;
  // Without a settings record step lines are not drawn and the legend follows the graph colours as
  // they are.
  if (!t.active() || t.isEmpty()) {
    haveSettings_ = false;
    paintLegend();
    return;
  }
  applySettings(ChartSettings::fromRecord(t.current()));
}

void TFrmWykres::applySettings(const ChartSettings& s) {
  // An axis set back to "Automatyczna" shows the samples again at once, as
  // at the opening, not the range it was last given by hand.
  const bool had = haveSettings_;
  const ChartSettings before = settings_;
  settings_ = s;
  haveSettings_ = true;
  chart::applySettings(*plot_, graphs_, s);
  // Skipped on the first application, when there is no earlier setting to compare with.
  if (had) {
    if (!before.timeAutomatic && s.timeAutomatic) fitToSamples(plot_->xAxis);
    if (!before.left.automatic && s.left.automatic) fitToSamples(plot_->yAxis);
    if (!before.right.automatic && s.right.automatic) fitToSamples(plot_->yAxis2);
  }
  paintLegend();
}

void TFrmWykres::fitToSamples(QCPAxis* axis) {
  axis->rescale(true);
  // Each y axis gets a 6 % margin around its centre: a fitted range of 0..100 becomes -3..103.
  if (axis != plot_->xAxis) axis->scaleRange(1.06, axis->range().center());
}

void TFrmWykres::paintLegend() {
  for (int i = 0; i < 4; ++i) {
    // Boxes 0..2 follow the first three series, box 3 the smoke series.
    const int series = i < 3 ? i : static_cast<int>(TempSmoke);
    const QColor c = graphs_.graph[series]->pen().color();
    // The colour packed as blue << 16 | green << 8 | red for legendTextColour.
    const qint64 bgr = (qint64(c.blue()) << 16) | (c.green() << 8) | c.red();
    QPalette p = legend_[i]->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::WindowText, legendTextColour(bgr));
    legend_[i]->setPalette(p);
  }
}

bool TFrmWykres::smokeShown() const { return graphs_.graph[TempSmoke]->visible(); }

QString TFrmWykres::heading() const { return heading_->text(); }

int TFrmWykres::firstShown() const {
  // Only the first three series count; -1 turns off step lines and the readout values.
  for (int s = 0; s < 3; ++s)
    if (graphs_.graph[s]->visible()) return s;
  return -1;
}

void TFrmWykres::redraw() {
  crosshair_->setVisible(false);
  // Painted at once rather than queued.
  plot_->replot(QCustomPlot::rpImmediateRefresh);
}

void TFrmWykres::clearReadout() {
  for (const char* name : kFieldNames)
    if (name) field(name)->clear();
  phaseName_->clear();
  time_->clear();
}

void TFrmWykres::pointAt(double key) {
  // Both points share the key, so the straight line through them is vertical at that key.
  crosshair_->point1->setCoords(key, 0);
  crosshair_->point2->setCoords(key, 1);
  crosshair_->setVisible(true);
  // Only the buffered cursor layer is repainted, not the graphs.
  plot_->layer(QStringLiteral("cursor"))->replot();
  const DateTime t = keyTime(key);
  // A key whose time has zero or negative milliseconds shows " *** ".
  time_->setText(t.ms() > 0 ? t.dateTimeText() : QStringLiteral(" *** "));
  if (firstShown() < 0 || data_.size() == 0) return;  // no samples: the fields stay empty
  const QCPRange range = plot_->xAxis->range();
  // The value at the key is read within the samples in view, interpolated when the settings ask
  // for linear.
  const Readout r = readAt(data_, visibleRange(data_, range.lower, range.upper), key, settings_.linear);
  for (int s = 0; s < kSeriesCount; ++s) {
    if (!kFieldNames[s]) continue;
    const double v = r.values[s];
    // Cycle times and the cycle number have their own formats; every other series uses valueText.
    field(kFieldNames[s])
        ->setText(s == CzasCyklu || s == ZadCzasCyklu ? cycleTimeText(v)
                  : s == NrCyklu                      ? cycleNumberText(v)
                                                      : valueText(v));
  }
  // The phase sample is rounded to a step number, so a stored 3.0 shows the name of step 3.
  if (showsPhaseName(typeUpper_) && stepNames_ && r.sample)
    phaseName_->setText(QStringLiteral(" ") +
                        stepLabel(*stepNames_, static_cast<int>(std::lround(data_.y[NrFazy][*r.sample]))));
}

void TFrmWykres::leavePlot() {
  crosshair_->setVisible(false);
  plot_->layer(QStringLiteral("cursor"))->replot();
  time_->clear();
}

bool TFrmWykres::eventFilter(QObject* watched, QEvent* e) {
  if (watched == plot_) {
    if (e->type() == QEvent::MouseMove) {
      const QPointF pos = static_cast<QMouseEvent*>(e)->position();
      // Outside the axis rectangle the crosshair is hidden only if it is shown, avoiding repaints
      // on every move.
      if (plot_->axisRect()->rect().contains(pos.toPoint()))
        pointAt(plot_->xAxis->pixelToCoord(pos.x()));
      else if (crosshair_->visible())
        leavePlot();
    } else if (e->type() == QEvent::Leave && crosshair_->visible()) {
      leavePlot();
    }
  }
  // Events are never consumed, so the plot still gets them for dragging and zooming.
  return QDialog::eventFilter(watched, e);
}

void TFrmWykres::done(int result) {
  // Every way out of the window, accept or reject, clears the filter on the samples table.
  dm_.Tab_procdata->setFiltered(false);
  QDialog::done(result);
}

}  // namespace processes
