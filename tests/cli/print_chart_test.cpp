// kwz print chart: the chart window's "Do PDF" page without a window, for
// scheduled reports; the settings row it takes; and the same choice of row
// for kwz print table.
#include <QFileInfo>
#include <QProcess>

#include "common/stationstate.h"
#include "processes/printchartwindow.h"
#include "processes/tfrmwykres.h"
#include "shell/session.h"
#include "tests/reports/tableprintfixture.h"

namespace {

// Builds on the table print fixture, which provides controllers, processes, samples and named
// settings rows in dataDir().
class KwzPrintChartTest : public report_testing::TablePrintTest {
 protected:
  struct Run {
    int status = -1;
    QString err;
  };
  // Runs "kwz print <what>" with --data added at the end, in dir_. Only the exit code and standard
  // error are kept.
  Run kwz(const QString& what, QStringList args) {
    const QString program = testing_support::binary(QStringLiteral("cli/kwz"));
    // A missing binary only marks the test failed with a hint; the run is still attempted.
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << "kwz is built with the project";
    args = QStringList{QStringLiteral("print"), what} + args + QStringList{QStringLiteral("--data"), dataDir()};
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
  }
  // The station chose the chart settings row `name` when it last closed.
  void stationChose(const QString& name) {
    // Writes the station state file into dir_, which is kwz's working directory. closedProperly is
    // set together with the chosen chart settings row.
    StationState state;
    state.closedProperly = true;
    state.chartSettingsName = name;
    ASSERT_TRUE(state.save(dir_.path(QString::fromLatin1(StationState::kFileName))));
  }
  // One controller and one process from 2024-03-01 08:00, with 30 samples starting at that moment.
  qint64 processWithSamples() {
    const int c = addController(QStringLiteral("Wędzarnia 1"));
    const qint64 lp = addProcess(c, at(2024, 3, 1, 8, 0));
    addSamples(lp, at(2024, 3, 1, 8, 0), 30);
    return lp;
  }
};

TEST_F(KwzPrintChartTest, WritesTheWindowsPageWithTheStationsSettingsRow) {
  const qint64 lp = processWithSamples();
  // The test relies on the rows being named "druk 1" and "druk 2" in the order they are added, as
  // both lookups below show.
  useSettings(QStringLiteral("Pierwszy nagłówek"), QStringLiteral("Stopka"));
  useSettings(QStringLiteral("Drugi nagłówek"), QStringLiteral("Stopka"));
  stationChose(QStringLiteral("druk 2"));

  const QString fromKwz = dir_.path(QStringLiteral("kwz.pdf"));
  const Run r = kwz(QStringLiteral("chart"), {"--process", QString::number(lp), "--pdf", fromKwz});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();

  // The window, opened on the same process and row, writes the same page.
  makeCurrent(lp);
  // Selects the same settings row in the data module that the station chose, so the window prints
  // with it as kwz does.
  ASSERT_TRUE(dm().Tab_UstawWykres->locate({QStringLiteral("Nazwa")}, {QStringLiteral("druk 2")}));
  shell::Session session;
  session.dataModule = &dm();
  processes::TFrmWykres window(session);
  window.open();
  const QString fromWindow = dir_.path(QStringLiteral("okno.pdf"));
  ASSERT_TRUE(processes::printChartWindow(window, dm(), fromWindow));
  // The date of printing is kwz's today, not the test's.
  const auto withoutDate = [](QString text) {
    static const QRegularExpression date(QStringLiteral("Wydrukowano dnia:\\d{4}-\\d\\d-\\d\\d"));
    return text.replace(date, QStringLiteral("Wydrukowano dnia:"));
  };
  const QString page = withoutDate(report_testing::pdfText(fromKwz));
  EXPECT_TRUE(page.contains(QStringLiteral("Drugi nagłówek"))) << page.toStdString();
  // The two pages must match in their whole text.
  EXPECT_EQ(page, withoutDate(report_testing::pdfText(fromWindow)));

  const QString named = dir_.path(QStringLiteral("nazwane.pdf"));
  // --settings overrides the station's choice: "druk 1" gives the first header even though the
  // station chose "druk 2".
  ASSERT_EQ(kwz(QStringLiteral("chart"), {"--process", QString::number(lp), "--settings", "druk 1", "--pdf", named})
                .status,
            0);
  EXPECT_TRUE(report_testing::pdfText(named).contains(QStringLiteral("Pierwszy nagłówek")));
}

// Missing data gives status 1; a missing or non-numeric --process gives status 2.
TEST_F(KwzPrintChartTest, RefusesWhatItCannotPrintAndLeavesNoFile) {
  const qint64 lp = processWithSamples();
  useSettings(QStringLiteral("Nagłówek"), QStringLiteral("Stopka"));
  const struct Case {
    const char* what;
    QStringList args;
    int status;
    const char* error;
  } cases[] = {
      {"no such process", {"--process", "999"}, 1, "Brak procesu nr 999"},
      {"no settings of that name", {"--process", QString::number(lp), "--settings", "inne"}, 1,
       "Brak ustawienia wykresu"},
      {"no process given", {}, 2, "--process"},
      {"not a number", {"--process", "pierwszy"}, 2, "--process"},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case writes to its own file name, so a file left by an earlier case cannot hide what a
    // later one does.
    const QString pdf = dir_.path(QStringLiteral("w%1.pdf").arg(++n));
    const Run r = kwz(QStringLiteral("chart"), k.args + QStringList{QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.status, k.status);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.error))) << r.err.toStdString();
    // A refused print never leaves a PDF behind.
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}

// Without --settings the table printout takes the row the station chose,
// as the chart window does, not the first row.
TEST_F(KwzPrintChartTest, TheTablePrintoutTakesTheStationsSettingsRowToo) {
  const qint64 lp = processWithSamples();
  useSettings(QStringLiteral("Pierwszy nagłówek"), QStringLiteral("Stopka"));
  useSettings(QStringLiteral("Drugi nagłówek"), QStringLiteral("Stopka"));
  const QString first = dir_.path(QStringLiteral("bez-wyboru.pdf"));
  // With no station state file, the table printout takes the first row.
  ASSERT_EQ(kwz(QStringLiteral("table"), {"--process", QString::number(lp), "--pdf", first}).status, 0);
  EXPECT_TRUE(report_testing::pdfText(first).contains(QStringLiteral("Pierwszy nagłówek")));

  stationChose(QStringLiteral("druk 2"));
  const QString chosen = dir_.path(QStringLiteral("wybrane.pdf"));
  ASSERT_EQ(kwz(QStringLiteral("table"), {"--process", QString::number(lp), "--pdf", chosen}).status, 0);
  const QString page = report_testing::pdfText(chosen);
  EXPECT_TRUE(page.contains(QStringLiteral("Drugi nagłówek"))) << page.toStdString();
  EXPECT_FALSE(page.contains(QStringLiteral("Pierwszy nagłówek")));
}

}  // namespace
