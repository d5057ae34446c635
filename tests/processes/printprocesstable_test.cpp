// "Drukuj" of the process list: the range dialog, the printer dialog when
// the station asks, the printout to PDF read back with pdftotext, and the
// sample filter off after every ending.
#include "processes/printprocesstable.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>

#include "processes/tform_zakresprocesu.h"
#include "shell/session.h"
#include "tests/reports/tableprintfixture.h"

namespace {

using processes::TablePrintDialogs;
using processes::TablePrintResult;
using processes::TForm_ZakresProcesu;

class PrintProcessTableTest : public report_testing::TablePrintTest {
 protected:
  PrintProcessTableTest() {
    // The function under test reads the data module and the startup directory from this session.
    session_.dataModule = &dm();
    session_.startupDirectory = dir_.path();
  }

  // A process still running (no end) with samples a minute apart from
  // 08:00, current in the list.
  qint64 runningProcess(int samples) {
    const int c = addController(QStringLiteral("Wędzarnia 1"));
    const qint64 p = addProcess(c, at(2024, 3, 1, 8, 0));
    // Samples come one a minute from the process start, e.g. 5 samples run from 08:00 to 08:04.
    addSamples(p, at(2024, 3, 1, 8, 0), samples);
    makeCurrent(p);
    return p;
  }

  // The range dialog answered by its "Drukuj", after `choose` set it.
  static TablePrintDialogs answer(std::function<void(TForm_ZakresProcesu&)> choose) {
    TablePrintDialogs d;
    // Runs `choose`, then clicks Drukuj. The result is true only if the dialog accepted, so a
    // range it refuses, such as an inverted one, gives false.
    d.range = [choose](TForm_ZakresProcesu& dialog) {
      if (choose) choose(dialog);
      dialog.findChild<QPushButton*>(QStringLiteral("Button_Drukuj"))->click();
      return dialog.result() == QDialog::Accepted;
    };
    // Any printer dialog is a test failure unless a test replaces this callback.
    d.printer = [](QPrinter&, QWidget*) {
      ADD_FAILURE() << "no printer dialog expected";
      return false;
    };
    return d;
  }

  int printedSamples(const QString& pdf) const {
    // Counts the sample timestamps of the first hour in the PDF text; the tests take one to appear
    // per printed sample row.
    return static_cast<int>(report_testing::pdfText(pdf).count(QStringLiteral("2024-03-01 08:")));
  }

  void filterSamples() {
    // A cycle number that no sample carries hides every sample, so each test can check that the
    // printout left the filter off.
    dm().Tab_procdata->setFilterCondition(QStringLiteral("\"NrCyklu\" = ?"), {99});
    dm().Tab_procdata->setFiltered(true);
    ASSERT_EQ(dm().Tab_procdata->recordCount(), 0);
  }

  shell::Session session_;
};

TEST_F(PrintProcessTableTest, ProcessWithoutEndPrintsAllItsSamples) {
  runningProcess(5);  // 08:00 .. 08:04, no end
  struct Case {
    const char* what;
    bool fragment;
  };
  // Even with no end time, both the default whole process and an untouched stretch print all five
  // samples, show no message and leave the filter off.
  for (const Case& c : {Case{"the whole process, the default", false}, Case{"a stretch left as offered", true}}) {
    SCOPED_TRACE(c.what);
    const QString pdf = dir_.path(QStringLiteral("p%1.pdf").arg(c.fragment));
    const auto result = processes::printProcessTable(
        session_, nullptr, pdf, answer([&](TForm_ZakresProcesu& d) { d.chooseFragment(c.fragment); }));
    ASSERT_EQ(result, TablePrintResult::Printed);
    EXPECT_EQ(printedSamples(pdf), 5);
    EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join('|').toStdString();
    EXPECT_FALSE(dm().Tab_procdata->filtered());
  }
}

TEST_F(PrintProcessTableTest, StretchPrintsItsSamplesAndInvertedOneIsRefused) {
  runningProcess(10);
  const QString pdf = dir_.path(QStringLiteral("zakres.pdf"));
  auto stretch = [](DateTime from, DateTime to) {
    return [from, to](TForm_ZakresProcesu& d) {
      d.chooseFragment(true);
      d.setShown(from, to);
    };
  };
  // The stretch from 08:02 to 08:04 prints three samples, so both ends are included.
  ASSERT_EQ(
      processes::printProcessTable(session_, nullptr, pdf, answer(stretch(at(2024, 3, 1, 8, 2), at(2024, 3, 1, 8, 4)))),
      TablePrintResult::Printed);
  const QString text = report_testing::pdfText(pdf);
  EXPECT_EQ(printedSamples(pdf), 3);
  for (const char* m : {"08:02:00", "08:03:00", "08:04:00"}) EXPECT_TRUE(text.contains(QLatin1String(m))) << m;

  const QString refused = dir_.path(QStringLiteral("odwrocony.pdf"));
  // The dialog refuses an inverted range with a message, the call ends Cancelled and no file is
  // made.
  EXPECT_EQ(processes::printProcessTable(session_, nullptr, refused,
                                         answer(stretch(at(2024, 3, 1, 8, 4), at(2024, 3, 1, 8, 2)))),
            TablePrintResult::Cancelled);
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Błędnie ustawiony zakres czasu")});
  EXPECT_FALSE(QFileInfo::exists(refused));
}

TEST_F(PrintProcessTableTest, SampleFilterIsOffAfterCancelledAndFailedPrints) {
  runningProcess(3);
  // ChoosePrinter set to 1 makes the station ask for a printer, except when printing to a PDF
  // file, as the last case shows.
  dm().settings().setNumber(StationSettings::ChoosePrinter, 1);
  const QString missing = dir_.path(QStringLiteral("brak/folderu/wydruk.pdf"));
  const QString problem = QStringLiteral("Wystąpił problem inicjalizacji drukarki domyślnej !\r\n");
  struct Case {
    const char* what;
    QString pdfFile;
    bool rangeAnswered;
    std::function<bool(QPrinter&, QWidget*)> printerDialog;  // null: not expected
    TablePrintResult result;
    QStringList texts;
  };
  // Each case first turns the filter on. A cancelled range dialog means no printer dialog is
  // shown. Both failures, through a dialog-chosen file or a given PDF in a missing folder, report
  // the same printer-problem message with the path.
  const Case cases[] = {
      {"range dialog cancelled", {}, false, nullptr, TablePrintResult::Cancelled, {}},
      {"printer dialog cancelled",
       {},
       true,
       [](QPrinter&, QWidget*) { return false; },
       TablePrintResult::Cancelled,
       {}},
      {"printer chosen cannot start",
       {},
       true,
       [missing](QPrinter& printer, QWidget*) {
         printer.setOutputFormat(QPrinter::PdfFormat);
         printer.setOutputFileName(missing);
         return true;
       },
       TablePrintResult::Failed,
       {problem + missing}},
      {"PDF file cannot be written", missing, true, nullptr, TablePrintResult::Failed, {problem + missing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs_.clear();
    filterSamples();
    TablePrintDialogs d = answer(nullptr);
    // answer(nullptr) fails the test on any printer dialog; it is replaced only where a dialog is
    // expected, and `asked` counts its calls.
    if (!c.rangeAnswered) d.range = [](TForm_ZakresProcesu&) { return false; };
    int asked = 0;
    if (c.printerDialog)
      d.printer = [&](QPrinter& p, QWidget* w) {
        ++asked;
        return c.printerDialog(p, w);
      };
    EXPECT_EQ(processes::printProcessTable(session_, nullptr, c.pdfFile, d), c.result);
    EXPECT_EQ(asked, c.printerDialog ? 1 : 0);
    EXPECT_EQ(dialogs_.texts(), c.texts);
    EXPECT_FALSE(dm().Tab_procdata->filtered());
  }
}

TEST_F(PrintProcessTableTest, PrinterDialogFirstWhenTheStationAsksButNeverForPdf) {
  runningProcess(2);
  dm().settings().setNumber(StationSettings::ChoosePrinter, 1);
  // The dialog's choice is the printer used: here its "print to file".
  const QString chosen = dir_.path(QStringLiteral("z_dialogu.pdf"));
  TablePrintDialogs d = answer(nullptr);
  // The dialog's file output becomes the printer used, so the samples land in `chosen` although no
  // PDF path is passed.
  d.printer = [&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(chosen);
    return true;
  };
  ASSERT_EQ(processes::printProcessTable(session_, nullptr, {}, d), TablePrintResult::Printed);
  EXPECT_EQ(printedSamples(chosen), 2);
  // To a PDF file: no printer dialog (answer() fails the test if asked).
  const QString pdf = dir_.path(QStringLiteral("plik.pdf"));
  ASSERT_EQ(processes::printProcessTable(session_, nullptr, pdf, answer(nullptr)), TablePrintResult::Printed);
  EXPECT_EQ(printedSamples(pdf), 2);
}

TEST_F(PrintProcessTableTest, StoreFailureWhilePrintingWarnsAndLeavesNoFilter) {
  runningProcess(3);
  const QString pdf = dir_.path(QStringLiteral("blad.pdf"));
  // The samples' table goes away between the dialog and the printout.
  TablePrintDialogs d = answer([&](TForm_ZakresProcesu& dialog) {
    dialog.chooseFragment(true);
    dm().database().exec(QStringLiteral("DROP TABLE pro_data"));
  });
  EXPECT_EQ(processes::printProcessTable(session_, nullptr, pdf, d), TablePrintResult::Failed);
  // A store failure is reported with the same printer-problem message, naming the PDF path.
  EXPECT_EQ(dialogs_.texts(),
            QStringList{QStringLiteral("Wystąpił problem inicjalizacji drukarki domyślnej !\r\n") + pdf});
  EXPECT_FALSE(dm().Tab_procdata->filtered());
  EXPECT_FALSE(QFileInfo::exists(pdf)) << "no part of a file is left";
}

TEST_F(PrintProcessTableTest, ProcessWithoutSamplesIsNotPrinted) {
  runningProcess(0);
  const QString pdf = dir_.path(QStringLiteral("pusty.pdf"));
  // With no samples, the call ends NoSamples after one information message and makes no file.
  EXPECT_EQ(processes::printProcessTable(session_, nullptr, pdf, answer(nullptr)), TablePrintResult::NoSamples);
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown().front().kind, Dialogs::Kind::Information);
  EXPECT_EQ(dialogs_.texts().front(), QStringLiteral("Proces nie ma zapisanych próbek - nie ma czego drukować."));
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

}  // namespace
