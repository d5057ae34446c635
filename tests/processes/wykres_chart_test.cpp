// The process chart offscreen: the readout under the crosshair, line
// widths, the step lines and their label rows, the smoke series and the
// stored colours.
#include <QLabel>

#include "link/controllertypes.h"
#include "processes/chartseries.h"
#include "processes/chartsettingsapply.h"
#include "processes/tfrmwykres.h"
#include "qcustomplot.h"
#include "shell/session.h"
#include "tests/store/storefixture.h"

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

TEST(ChartColours, StoredBgrNumbersBecomeRgbAndChooseTheLegendText) {
  EXPECT_EQ(colourFromBgr(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(colourFromBgr(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(colourFromBgr(0x123456), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(storedColour(QStringLiteral("16711680")), 0xFF0000);
  EXPECT_FALSE(storedColour(QStringLiteral("clRed")).has_value());
  EXPECT_EQ(legendTextColour(0x7FFFFF), QColor(Qt::white));
  EXPECT_EQ(legendTextColour(0x7FFFFE), QColor(Qt::black));
  EXPECT_EQ(markerOf(QLatin1Char('n')).shape, QCPScatterStyle::ssSquare);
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
    dm().database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrFazy, TempKomory, Temp_Smoke) "
                                        "VALUES (?, '2024-03-01 %1:00.000', 1, ?, ?)")
                             .arg(QLatin1String(time)),
                         {lp, chamber, smoke});
  ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {lp}));
  w_->open();
  ASSERT_EQ(w_->data().size(), 3);
  EXPECT_EQ(w_->data().x[0], key(10, 0));
  EXPECT_EQ(w_->data().y[TempKomory][2], 54.0);
  EXPECT_DOUBLE_EQ(w_->data().y[TempSmoke][1], 28.0);
  EXPECT_TRUE(w_->smokeShown());
  EXPECT_TRUE(
      w_->heading().contains(QStringLiteral("Rozmrażalnia</b> Proces nr %1 dn: 2024-03-01 10:00 Program 7").arg(lp)))
      << w_->heading().toStdString();
}

}  // namespace
