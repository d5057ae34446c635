// From a run to the archived period in wkwz: the archiver moves the old
// processes out of a working database made by the data module, and the
// main window opens the archive with those processes and their samples
// drawn on the chart, then comes back to the current period.
#include <gtest/gtest.h>

#include <QDir>

#include "archiver/core/archiverun.h"
#include "archiver/core/runplan.h"
#include "common/archivedefaults.h"
#include "processes/chartseries.h"
#include "processes/tfrmwykres.h"
#include "shell/session.h"
#include "shell/tform_archiw_wybierz.h"
#include "shell/tmainform.h"
#include "shell/windowregistry.h"
#include "store/engine/sqlvalue.h"
#include "tests/link/qtprint.h"
#include "tests/store/storefixture.h"

namespace {

// Uses store_testing::ModuleTest unchanged; the test reaches the working database through dm() and
// the temporary directory through dir_.
class ArchivedPeriodTest : public store_testing::ModuleTest {};

TEST_F(ArchivedPeriodTest, TheMainWindowShowsTheArchivedProcessesWithTheirSamples) {
  open();
  const int k = addController(QStringLiteral("Wędzarnia 1"));
  QList<qint64> old, recent;
  // Three old processes fall on the 10th of January to March 2023, and two recent ones on 1 and 2
  // June 2024. With daysToKeep 30 and a run at 20 June 2024, only the old three lie before the
  // threshold.
  for (int m = 1; m <= 3; ++m) old.append(addProcess(k, at(2023, m, 10, 8)));
  for (int d = 1; d <= 2; ++d) recent.append(addProcess(k, at(2024, 6, d, 8)));
  // Each process gets three samples timed 2023-01-01 08:00 plus lp days plus s minutes, so no two
  // samples share a time, and TempKomory runs 70, 71, 72.
  for (qint64 lp : old + recent)
    for (int s = 0; s < 3; ++s)
      dm().database().exec(QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, TempKomory) VALUES (?, ?, ?)"),
                           {lp, store::sqlvalue::timestampText(at(2023, 1, 1, 8).addMs(lp * 86'400'000LL + s * 60'000LL)),
                            70.0 + s});

  // wkwz closes its database while the archiver runs.
  dm().CloseDatabase();
  ArchiveSettings s = defaultArchiveSettings(dir_.path(), dataDir());
  s.archiveDir = dir_.path(QStringLiteral("ARCH"));
  s.daysToKeep = 30;
  ASSERT_TRUE(s.save(dir_.path(QStringLiteral("arch_set.dat"))));
  // planRun decides at 2024-06-20 09:00 whether a run is due and supplies the folder name and
  // threshold that runArchive then uses directly.
  const archiver::Plan plan = archiver::planRun(s, at(2024, 6, 20, 9));
  ASSERT_EQ(plan.outcome, archiver::Plan::Outcome::Run);
  const archiver::RunResult r = archiver::runArchive({s, plan.folderName, plan.threshold, {}});
  ASSERT_TRUE(r.ok) << r.errors.join(QLatin1Char('\n')).toStdString();
  dm().OpenDatabase();
  // Only the two recent processes stay in the working table after the run.
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 2);

  shell::Session session;
  session.startupDirectory = dir_.path();
  session.dataModule = &dm();
  shell::WindowRegistry windows;
  shell::TMainForm f(session, windows);
  const auto periods = shell::TForm_Archiw_wybierz::periodsIn(s.archiveDir);
  // The first period's text runs from the earliest archived process to the end of April 2024; the
  // last period is the current one.
  ASSERT_EQ(periods.size(), 2);
  EXPECT_EQ(periods.first().text, QStringLiteral(" 10.01.2023 .. 30.04.2024 "));
  ASSERT_TRUE(f.openPeriod(periods.first()));
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 3);
  processes::TFrmWykres chart(session);
  // Locating each old process moves the sample table to its three samples. The chart's PDF name
  // carries the process number as its second underscore-separated part, and the third TempKomory
  // point is the s = 2 value, 72.0.
  for (qint64 lp : old) {
    ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {lp}));
    EXPECT_EQ(dm().Tab_procdata->recordCount(), 3) << lp;
    chart.open();
    EXPECT_EQ(chart.suggestedPdfName().section(QLatin1Char('_'), 1, 1), QString::number(lp));
    const auto* drawn = chart.plot()->graph(processes::chart::TempKomory)->data().data();
    ASSERT_EQ(drawn->size(), 3) << lp;
    EXPECT_EQ(drawn->at(2)->value, 72.0) << lp;
  }
  EXPECT_FALSE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {recent.first()}));

  // Going back to the last period reopens the working data, with the two recent processes and
  // their samples.
  ASSERT_TRUE(f.openPeriod(periods.last()));
  EXPECT_EQ(dm().Tab_procmain->recordCount(), 2);
  ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {recent.last()}));
  EXPECT_EQ(dm().Tab_procdata->recordCount(), 3);
}

}  // namespace
