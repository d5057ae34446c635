// The process chart offscreen: the readout under the crosshair, line
// widths, the step lines and their label rows, the smoke series and the
// stored colours.
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPrinter>

#include "common/stationsettings.h"
#include "link/controllertypes.h"
#include "processes/printchartwindow.h"
#include "processes/chartseries.h"
#include "processes/chartsettingsapply.h"
#include "processes/tfrmwykres.h"
#include "qcustomplot.h"
#include "shell/session.h"
#include "tests/store/storefixture.h"
#include "tests/support/pdftext.h"
#include "tests/support/testdirs.h"

namespace {

using namespace processes::chart;
using processes::TFrmWykres;

double key(int hour, int minute) { return timeKey(DateTime::fromParts(2024, 3, 1, hour, minute).value()); }

// Samples a minute apart from 10:00 with the given phases, chamber 50 + 2 per
// minute.
ChartData samples(const std::vector<int>& phases) {
  ChartData d;
  for (int i = 0; i < static_cast<int>(phases.size()); ++i) {
    std::array<double, kSeriesCount> v{};
    v[TempKomory] = 50 + 2 * i;
    v[NrFazy] = phases[i];
    d.append(key(10, i), v);
  }
  return d;
}

class ChartTest : public store_testing::ModuleTest {
 protected:
  ChartTest() {
    open();
    session_.dataModule = &dm();
    session_.administrator = true;
    w_ = std::make_unique<TFrmWykres>(session_);
    w_->resize(1000, 600);
  }
  ChartSettings settings(bool linear, int width = 3) {
    ChartSettings s;
    s.linear = linear;
    s.grubLinii = width;
    return s;
  }
  QString readout(const char* name) { return w_->findChild<QLabel*>(QLatin1String(name))->text(); }

  shell::Session session_;
  std::unique_ptr<TFrmWykres> w_;
};

TEST_F(ChartTest, ReadoutTakesTheEarlierSampleOnStairsAndInterpolatesOnStraightSegments) {
  struct Case {
    bool linear;
    double when;
    const char* chamber;
  };
  const Case cases[] = {{false, key(10, 1), " 50"}, {true, key(10, 1), " 52"}, {true, key(10, 0), " 50"},
                        {false, key(10, 2), " 54"}, {true, key(10, 2), " 54"}, {true, key(9, 59), "  0"}};
  ChartData d;
  std::array<double, kSeriesCount> v{};
  v[TempKomory] = 50.0;
  d.append(key(10, 0), v);
  v[TempKomory] = 54.0;
  d.append(key(10, 2), v);
  for (const Case& c : cases) {
    w_->showData(d, QStringLiteral("typ: pvx5300"));
    w_->applySettings(settings(c.linear));
    w_->redraw();
    w_->pointAt(c.when);
    EXPECT_EQ(readout("Edit_TempKomory"), QString::fromLatin1(c.chamber)) << c.linear << " " << c.when;
  }
  w_->leavePlot();
  EXPECT_EQ(readout("Label_Czas"), QString());
  EXPECT_EQ(readout("Edit_TempKomory"), QStringLiteral("  0"));  // the fields keep their values
}

TEST_F(ChartTest, LineWidthsAreClippedAndDottedOnesThinner) {
  const std::pair<int, int> widths[] = {{-2, 1}, {0, 1}, {1, 1}, {3, 3}, {5, 5}, {9, 5}};
  for (auto [stored, width] : widths) EXPECT_EQ(lineWidth(stored), width) << stored;
  const int dotted[] = {1, 1, 1, 2, 3};
  for (int w = 1; w <= 5; ++w) {
    EXPECT_EQ(dottedWidth(w), dotted[w - 1]) << w;
    w_->applySettings(settings(false, w));
    EXPECT_EQ(w_->plot()->graph(TempKomory)->pen().width(), w);
    EXPECT_EQ(w_->plot()->graph(ZadTempKomory)->pen().width(), dotted[w - 1]);
    EXPECT_EQ(w_->plot()->graph(ZadTempKomory)->pen().style(), Qt::DotLine);
    EXPECT_EQ(w_->plot()->graph(TempKomory)->lineStyle(), QCPGraph::lsStepLeft);
  }
  w_->applySettings(settings(true));
  EXPECT_EQ(w_->plot()->graph(TempKomory)->lineStyle(), QCPGraph::lsLine);
  EXPECT_EQ(w_->plot()->graph(ZadTempKomory)->lineStyle(), QCPGraph::lsStepLeft);
}

TEST_F(ChartTest, StepLinesMarkPhaseChangesInSixRows) {
  auto drawn = [&](const std::vector<int>& phases, const QString& type) {
    w_->showData(samples(phases), type);
    w_->applySettings(settings(false));
    w_->redraw();
    return w_->stepLinesDrawn();
  };
  EXPECT_TRUE(drawn({0, 0, 0, 0}, QStringLiteral("typ: pvx5300")).empty());

  auto lines = drawn({3, 3, 4}, QStringLiteral("typ: pvx5300"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].key, key(10, 0));
  EXPECT_EQ(lines[0].label, QStringLiteral(" ") + kwzlink::StepNameList(QStringLiteral("typ: pvx5300"))[3]);
  EXPECT_EQ(lines[1].key, key(10, 2));

  lines = drawn({1, 2, 3, 4, 5, 6, 7}, QStringLiteral("TYP: PFB862"));
  ASSERT_EQ(lines.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].row, i);
  EXPECT_EQ(lines[6].row, 0);
  EXPECT_EQ(lines[0].label, QStringLiteral(" SUSZENIE"));  // its list starts at phase 0

  lines = drawn({1, 99}, QStringLiteral("TYP: PFB862"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].label, QStringLiteral(" 99"));
  w_->pointAt(key(10, 1));
  EXPECT_EQ(readout("Edit_Faza"), QStringLiteral(" 99"));

  EXPECT_TRUE(drawn({1, 2}, QStringLiteral("typ: pvx372")).empty());  // a type without step names
  ChartSettings off = settings(false);
  off.stepLines = false;
  w_->showData(samples({1, 2}), QStringLiteral("typ: pvx5300"));
  w_->applySettings(off);
  w_->redraw();
  EXPECT_TRUE(w_->stepLinesDrawn().empty());
}

TEST_F(ChartTest, SmokeSeriesOnlyForTheThawingChamber) {
  for (const auto& type : kwzlink::ControllerTypeTable()) {
    w_->showData(samples({0, 0}), QString::fromLatin1(type.typeText));
    EXPECT_EQ(w_->smokeShown(), type.index == 11) << type.typeText;
  }
}

// The labels the axis would draw over its range now, and the minor ticks
// between the first two.
struct Ticks {
  QVector<double> major;
  int minorBetweenFirstTwo = 0;
};
Ticks ticksOf(QCPAxis* axis) {
  Ticks t;
  QVector<double> sub;
  QVector<QString> labels;
  axis->ticker()->generate(axis->range(), QLocale::c(), QLatin1Char('g'), 6, t.major, &sub, &labels);
  if (t.major.size() >= 2)
    for (double v : sub) t.minorBetweenFirstTwo += v > t.major[0] && v < t.major[1];
  return t;
}

// Increments are the least distance between labels ("0:30" on the time
// axis is half an hour), minor ticks are drawn as many as asked, 0 leaves
// the axis's own choice.
TEST_F(ChartTest, AxisIncrementsAndMinorTicksFollowTheSettings) {
  ChartData d;
  std::array<double, kSeriesCount> v{};
  for (int i = 0; i <= 60; ++i) {
    v[TempKomory] = i;
    d.append(key(8, 0) + i * 60.0, v);
  }
  w_->showData(d, QStringLiteral("typ: pvx5300"));
  ChartSettings s;
  s.left.automatic = false;
  s.left.min = 0;
  s.left.max = 100;
  s.left.inc = 40;
  s.left.ticks = 4;
  s.timeDeltaDays = 0.5 / 24;
  s.timeTicks = 2;
  w_->applySettings(s);
  const Ticks left = ticksOf(w_->plot()->yAxis);
  ASSERT_GE(left.major.size(), 2);
  EXPECT_GE(left.major[1] - left.major[0], 40.0);
  EXPECT_EQ(left.minorBetweenFirstTwo, 4);
  const Ticks time = ticksOf(w_->plot()->xAxis);
  ASSERT_GE(time.major.size(), 2);
  EXPECT_GE(time.major[1] - time.major[0], 1800.0);
  EXPECT_EQ(time.minorBetweenFirstTwo, 2);

  s.left.inc = 0;
  s.left.ticks = 0;
  s.timeDeltaDays = 0;
  w_->applySettings(s);
  EXPECT_LT(ticksOf(w_->plot()->yAxis).major[1] - ticksOf(w_->plot()->yAxis).major[0], 40.0);
  EXPECT_LT(ticksOf(w_->plot()->xAxis).major[1] - ticksOf(w_->plot()->xAxis).major[0], 1800.0);
}

// "Automatyczna" given back to axes that had a range set by hand shows the
// samples again at once ("Ustaw"), not the old range until the reopening.
TEST_F(ChartTest, AnAxisSetBackToAutomaticShowsTheSamplesAgain) {
  w_->showData(samples({1, 1, 1, 1, 1}), QStringLiteral("typ: pvx5300"));  // chamber 50 .. 58, 10:00 .. 10:04
  ChartSettings manual = settings(false);
  manual.left.automatic = false;
  manual.left.min = 0;
  manual.left.max = 10;
  manual.timeAutomatic = false;
  manual.timeMin = key(9, 0);
  manual.timeMax = key(9, 30);
  w_->applySettings(manual);
  QCustomPlot& plot = *w_->plot();
  ASSERT_EQ(plot.yAxis->range().upper, 10);
  ASSERT_EQ(plot.xAxis->range().upper, key(9, 30));

  w_->applySettings(settings(false));
  EXPECT_LE(plot.yAxis->range().lower, 50);
  EXPECT_GE(plot.yAxis->range().upper, 58);
  EXPECT_LT(plot.yAxis->range().upper, 60) << "fitted to the samples, with a little room";
  EXPECT_EQ(plot.xAxis->range().lower, key(10, 0));
  EXPECT_EQ(plot.xAxis->range().upper, key(10, 4));
}

TEST(ChartSettingsRow, TimeIncrementIsReadAsHoursAndMinutesOrDays) {
  const std::pair<const char*, double> cases[] = {
      {"0:05", 5.0 / 1440}, {"1:30", 90.0 / 1440}, {"0:00:30", 30.0 / 86400}, {"0,25", 0.25}, {"x:05", 0}, {"", 0}};
  for (const auto& [text, days] : cases) EXPECT_DOUBLE_EQ(timeIncrementDays(QString::fromLatin1(text)), days) << text;
}

TEST(ChartColours, StoredBgrNumbersBecomeRgbAndChooseTheLegendText) {
  EXPECT_EQ(colourFromBgr(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(colourFromBgr(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(colourFromBgr(0x123456), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(storedColour(QStringLiteral("16711680")), 0xFF0000);
  EXPECT_FALSE(storedColour(QStringLiteral("clRed")).has_value());
  EXPECT_EQ(legendTextColour(0x7FFFFF), QColor(Qt::white));
  EXPECT_EQ(legendTextColour(0x7FFFFE), QColor(Qt::black));
  EXPECT_EQ(timeAxisFormat(QStringLiteral("yyyy-mm-dd hh:nn")), QStringLiteral("yyyy-MM-dd HH:mm"));
  EXPECT_EQ(timeAxisFormat(QStringLiteral("g:m:s")), QStringLiteral("HH:mm:ss"));
}

}  // namespace

namespace {

// Opened from the process list: the current process's samples in time order
// (stored out of order), its heading, and the thawing chamber's smoke.
TEST_F(ChartTest, OpensTheCurrentProcessOfTheList) {
  const int tdz = addController(QStringLiteral("Rozmrażalnia"), kwzlink::kTdzTypeText);
  const qint64 lp = addProcess(tdz, ModuleTest::at(2024, 3, 1, 10, 0), QStringLiteral("12345678"), 7);
  for (const auto& [time, chamber, smoke] :
       {std::tuple{"10:02", 54, 300}, std::tuple{"10:00", 50, 250}, std::tuple{"10:01", 52, 280}})
    dm().database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrFazy, TempKomory, Temp_Smoke, "
                                        "CzasCyklu) VALUES (?, '2024-03-01 %1:00.000', 1, ?, ?, '01:30:00.000')")
                             .arg(QLatin1String(time)),
                         {lp, chamber, smoke});
  ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {lp}));
  w_->open();
  ASSERT_EQ(w_->data().size(), 3);
  EXPECT_EQ(w_->data().x[0], key(10, 0));
  EXPECT_EQ(w_->data().y[TempKomory][2], 54.0);
  EXPECT_DOUBLE_EQ(w_->data().y[TempSmoke][1], 28.0);
  EXPECT_TRUE(w_->smokeShown());
  // The axes fit the drawn series, not the hidden cycle times.
  EXPECT_LT(w_->plot()->yAxis->range().upper, 100.0);
  EXPECT_TRUE(
      w_->heading().contains(QStringLiteral("Rozmrażalnia</b> Proces nr %1 dn: 2024-03-01 10:00 Program 7").arg(lp)))
      << w_->heading().toStdString();
}

// "Drukuj" asks the printer dialog first when the station wants it and a
// cancelled dialog prints nothing; "Do PDF" asks for a file, proposed with
// the process and the day, and never for a printer.
// The page an auditor gets must carry the chart's scale: the numbers of the
// axes and the step labels a few millimetres high and on the paper, read
// back from the PDF itself (a size in points scaled once more to the
// printer's resolution came out centimetres high, cut off at the plot).
TEST_F(ChartTest, ThePrintedChartHasItsScaleAndStepsInReadableLettersOnThePage) {
  addController(QStringLiteral("Wędzarnia 1"), QStringLiteral("TYP: PFB862"));
  w_->showData(samples({1, 1, 2, 2, 3, 3, 4, 4}), QStringLiteral("TYP: PFB862"));
  w_->applySettings(settings(false));
  w_->redraw();
  testing_support::TempDir dir;
  const QString pdf = dir.path(QStringLiteral("wykres.pdf"));
  ASSERT_TRUE(processes::printChartWindow(*w_, dm(), pdf, [](QPrinter&, QWidget*) { return false; }));

  const auto pages = testing_support::pdfWords(pdf);
  ASSERT_EQ(pages.size(), 1u);
  constexpr double kMmPerPoint = 25.4 / 72;
  const auto& page = pages.front();
  int numbers = 0, steps = 0;
  for (const testing_support::PdfWord& w : page.words) {
    bool number = false;
    w.text.toDouble(&number);
    const bool step = w.text == QLatin1String("SUSZENIE") || w.text == QLatin1String("WĘDZENIE");
    if (!number && !step) continue;
    numbers += number;
    steps += step;
    SCOPED_TRACE(w.text.toStdString());
    const double heightMm = (w.yMax - w.yMin) * kMmPerPoint;
    EXPECT_GT(heightMm, 1.5);
    EXPECT_LT(heightMm, 6.0);
    EXPECT_GE(w.xMin, 0);
    EXPECT_GE(w.yMin, 0);
    EXPECT_LE(w.xMax, page.width);
    EXPECT_LE(w.yMax, page.height);
  }
  EXPECT_GE(numbers, 8) << "the value axes and the time axis have their numbers";
  EXPECT_GE(steps, 1) << "the steps are named";
}

TEST_F(ChartTest, PrintsAfterThePrinterDialogOrIntoTheChosenPdf) {
  const int controller = addController(QStringLiteral("Wędzarnia 1"), QStringLiteral("typ: pvx5300"));
  const qint64 lp = addProcess(controller, ModuleTest::at(2024, 3, 1, 10, 0), QStringLiteral("12345678"), 7);
  dm().database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrFazy, TempKomory) VALUES "
                                      "(?, '2024-03-01 10:00:00.000', 1, 50), (?, '2024-03-01 10:05:00.000', 1, 60)"),
                       {lp, lp});
  ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {lp}));
  ASSERT_TRUE(dm().settings().setNumber(StationSettings::ChoosePrinter, 1).isEmpty());
  w_->open();

  int dialogs = 0;
  const auto cancel = [&dialogs](QPrinter&, QWidget*) {
    ++dialogs;
    return false;
  };
  EXPECT_FALSE(processes::printChartWindow(*w_, dm(), QString(), cancel));
  EXPECT_EQ(dialogs, 1);

  testing_support::TempDir dir;
  const QString pdf = dir.path(QStringLiteral("wykres.pdf"));
  EXPECT_TRUE(processes::printChartWindow(*w_, dm(), pdf, cancel));
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(testing_support::pdfText(pdf).contains(QStringLiteral("Wydrukowano dnia:2024-03-01")));
  // A file that cannot be written is said so and nothing is left of it.
  const QString nowhere = dir.path(QStringLiteral("brak/wykres.pdf"));
  dialogs_.clear();
  EXPECT_FALSE(processes::printChartWindow(*w_, dm(), nowhere, cancel));
  EXPECT_FALSE(QFile::exists(nowhere));
  ASSERT_EQ(dialogs_.texts().size(), 1);
  EXPECT_TRUE(dialogs_.texts()[0].startsWith(QStringLiteral("Nie udało się zapisać pliku ") + nowhere));

  QStringList printed;
  w_->printChart = [&printed](TFrmWykres&, const QString& file) { printed.append(file); };
  QString proposed;
  w_->choosePdf = [&proposed](QWidget*, const QString& suggested) {
    proposed = suggested;
    return QString();
  };
  EXPECT_FALSE(w_->printToPdf());
  EXPECT_EQ(proposed, QStringLiteral("wykres_%1_2024-03-01.pdf").arg(lp));
  w_->choosePdf = [&pdf](QWidget*, const QString&) { return pdf; };
  EXPECT_TRUE(w_->printToPdf());
  EXPECT_TRUE(w_->print());
  EXPECT_EQ(printed, (QStringList{pdf, QString()}));
}

}  // namespace
