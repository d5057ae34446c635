/*
 * Drives the process-name window offscreen against a fresh data module and checks it through its
 * child widgets, its datasets and the scripted dialog double. ProcopisTest adds rows through the
 * dataset API, either posted or left pending in insert state, and openEmpty empties both name
 * tables because the cases share one data directory. Each table-driven test builds a new module
 * and window for every case and clears the recorded dialogs at the end, so questions from one case
 * do not leak into the next. The printing tests use PDF-writing printers and window hooks for the
 * printer dialog, the file chooser and the preview, then read the produced text back.
 */
#include <shapefil.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "processes/tfrm_procopis.h"
#include "tests/support/pdftext.h"
#include "tests/processes/offlineprinter.h"
#include "tests/store/storefixture.h"

namespace {

using processes::TFrm_procopis;
using store::Dataset;
using Answer = Dialogs::Answer;

class ProcopisTest : public store_testing::ModuleTest {
 protected:
  // Appends and posts, so the row is stored and counted by recordCount.
  static void addName(Dataset& t, const QString& id, const QString& name) {
    t.append();
    t.setValue(QStringLiteral("Id_procesu"), id);
    t.setValue(QStringLiteral("Nazwaprocesu"), name);
    t.post();
  }
  // Leaves the row in Insert state without posting, like a user still typing; this pending row is
  // what makes the window ask its save questions.
  static void typeNewName(Dataset& t, const QString& id, const QString& name) {
    t.insert();
    t.setValue(QStringLiteral("Id_procesu"), id);
    t.setValue(QStringLiteral("Nazwaprocesu"), name);
  }
  // Insert and Edit are the two states holding unsaved changes; the tests cancel them before
  // counting rows.
  static bool editing(const Dataset& t) {
    return t.state() == Dataset::State::Insert || t.state() == Dataset::State::Edit;
  }
  static int rows(Dataset& t) { return t.recordCount(); }
  // Names of programs 1 to `count`: `name` with the number.
  void addProgramNames(int count, const QString& name) {
    // Programs are numbered from 1, and name.arg(n) fills %1, so with "Wędzenie nr %1" and 90 the
    // last row is named "Wędzenie nr 90".
    Dataset& programs = *dm().Tab_procName_prog;
    for (int n = 1; n <= count; ++n) {
      programs.append();
      programs.setValue(QStringLiteral("PROGRAM"), n);
      programs.setValue(QStringLiteral("Nazwaprocesu"), name.arg(n));
      programs.post();
    }
  }
  // The cases of a table share the data directory: each starts on empty
  // name tables.
  store::TDataModule1& openEmpty(StationSettings settings = {}) {
    open(std::move(settings));
    // A table is opened first if it is inactive, emptied with SQL, then refreshed, because the
    // DELETE bypasses the dataset and its cached rows would otherwise stay visible.
    for (Dataset* t : {dm().Tab_procname.get(), dm().Tab_procName_prog.get()}) {
      if (!t->active()) t->open();
      dm().database().exec(QStringLiteral("DELETE FROM ") + t->tableName());
      t->refresh();
    }
    return dm();
  }
};

// The first click, with nothing typed, switches the index silently; the second click, with a new
// row pending, asks first: Yes posts and unticks, No keeps the row and the name order, and Yes
// with an ID that is already stored also shows the error and still unticks.
TEST_F(ProcopisTest, UntickingTheSortWhileTypingANewRowAsksFirst) {
  struct Case {
    const char* what;
    Answer answer;
    const char* id;  // "1000" is already stored: its post fails
    QStringList texts;
    bool stillTyping;
    int stored;
    bool sortedByName;
  };
  // With two rows stored, Boczek was posted beside Szynka; with one, only the row added before the
  // window exists.
  const Case cases[] = {
      {"saved", Answer::Yes, "2000", {"Zapisać zmianę ?"}, false, 2, false},
      {"not saved: typing goes on in the old order", Answer::No, "2000", {"Zapisać zmianę ?"}, true, 1, true},
      {"save fails", Answer::Yes, "1000", {"Zapisać zmianę ?", "Wystąpił błąd zapisu !"}, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    openEmpty();
    addName(*dm().Tab_procname, QStringLiteral("1000"), QStringLiteral("Szynka"));
    TFrm_procopis w(dm());
    auto* sort = w.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    ASSERT_TRUE(sort);
    EXPECT_EQ(sort->text(), QStringLiteral("sortuj po nazwach"));
    sort->click();  // ticked with nothing typed: no question
    EXPECT_EQ(dm().Tab_procname->indexName(), QStringLiteral("ind_name"));
    EXPECT_TRUE(dialogs_.texts().isEmpty());

    typeNewName(*dm().Tab_procname, QString::fromLatin1(c.id), QStringLiteral("Boczek"));
    // One answer is scripted for the one question that the second click raises.
    dialogs_.script({c.answer});
    sort->click();
    EXPECT_EQ(dialogs_.texts(), c.texts);
    EXPECT_EQ(editing(*dm().Tab_procname), c.stillTyping);
    EXPECT_EQ(sort->isChecked(), c.sortedByName);
    // An empty index name means the table is back in its default order.
    EXPECT_EQ(dm().Tab_procname->indexName(), c.sortedByName ? QStringLiteral("ind_name") : QString());
    // The pending row is cancelled before counting, so stored reflects only posted rows.
    if (editing(*dm().Tab_procname)) dm().Tab_procname->cancel();
    EXPECT_EQ(rows(*dm().Tab_procname), c.stored);
    // Cleared so the next case starts with no recorded texts.
    dialogs_.clear();
  }
}

// Both tables get a pending new row; confirmClose asks once per table, names first, and Cancel
// stops at once and returns false. Yes posts the table's row and No discards it, so {No, Yes}
// stores only the program.
TEST_F(ProcopisTest, ClosingAsksForEachOpenTableInOrderAndCancelStops) {
  struct Case {
    QList<Answer> answers;
    bool closes;
    int questions;
    int namesStored, programsStored;
  };
  const Case cases[] = {
      {{Answer::Cancel}, false, 1, 0, 0},
      {{Answer::Yes, Answer::Cancel}, false, 2, 1, 0},
      {{Answer::Yes, Answer::No}, true, 2, 1, 0},
      {{Answer::No, Answer::Yes}, true, 2, 0, 1},
  };
  for (const Case& c : cases) {
    openEmpty();
    TFrm_procopis w(dm());
    typeNewName(*dm().Tab_procname, QStringLiteral("1000"), QStringLiteral("Szynka"));
    Dataset& programs = *dm().Tab_procName_prog;
    programs.insert();
    programs.setValue(QStringLiteral("PROGRAM"), 7);
    programs.setValue(QStringLiteral("Nazwaprocesu"), QStringLiteral("Parzenie"));
    // Answers are scripted in the order asked, and unscripted() being 0 proves no question went
    // without a scripted answer.
    for (Answer a : c.answers) dialogs_.script({a});
    EXPECT_EQ(w.confirmClose(), c.closes);
    // QStringList(n, s) builds n copies of the same question.
    EXPECT_EQ(dialogs_.texts(), QStringList(c.questions, QStringLiteral("Czy chcesz zapisać zmiany ?")));
    EXPECT_EQ(dialogs_.unscripted(), 0);
    if (!c.closes) {
      // After a Cancel the program table must keep its pending row, which shows that no question
      // reached it.
      EXPECT_TRUE(editing(programs)) << "the second table is left as it was";
    }
    // Whatever is still pending is cancelled so the counts show only what closing posted.
    for (Dataset* t : {dm().Tab_procname.get(), &programs})
      if (editing(*t)) t->cancel();
    EXPECT_EQ(rows(*dm().Tab_procname), c.namesStored);
    EXPECT_EQ(rows(programs), c.programsStored);
    dialogs_.clear();
  }
}

TEST_F(ProcopisTest, RegisterNamesAreCutTo40AndStoredByEveryWayOut) {
  const QString longName = QStringLiteral("Zakład produkcyjny w Łodzi, linia numer 12345");  // 45 characters
  ASSERT_EQ(longName.size(), 45);
  struct Case {
    const char* way;
    std::function<void(TFrm_procopis&)> leave;
  };
  const Case cases[] = {
      {"Zapisz", [](TFrm_procopis& w) { w.findChild<QPushButton*>(QStringLiteral("Button_Zapisz"))->click(); }},
      {"Powrót", [](TFrm_procopis& w) { w.findChild<QPushButton*>(QStringLiteral("Button_Powrot"))->click(); }},
      {"closing", [](TFrm_procopis& w) { EXPECT_TRUE(w.confirmClose()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // No name table is read in this test, so open is used without emptying them.
    open(withIdMode(2));
    TFrm_procopis w(dm());
    w.showPage(TFrm_procopis::Registers);
    // Entry index 1 is register 2; an unnamed register shows the dashed placeholder after its
    // number.
    EXPECT_EQ(w.registerEntries().at(1), QStringLiteral(" 2. --------------------- "));
    w.openRegisterNames();
    auto* edit = w.findChild<QLineEdit*>(QStringLiteral("Edit2"));
    ASSERT_TRUE(edit);
    // selectAll followed by insert replaces the whole text, and the signal is emitted by hand so
    // the window reacts as to a user's edit.
    edit->selectAll();
    edit->insert(longName);  // as typed or pasted
    emit edit->textEdited(edit->text());
    EXPECT_TRUE(w.registerNamesUnsaved());
    // Each way out must save: both buttons and confirmClose.
    c.leave(w);
    EXPECT_FALSE(w.registerNamesUnsaved());
    // Register 2 is stored at index 1, and only its first 40 characters are kept.
    EXPECT_EQ(dm().settings().text(StationSettings::RegisterNames, 1), longName.left(40));
    EXPECT_EQ(w.registerEntries().at(1), QStringLiteral(" 2. ") + longName.left(40));
  }
}

TEST_F(ProcopisTest, TheRegisterListBindsTheGridToItsTable) {
  open(withIdMode(2));
  Dataset& t3 = dm().Tab(3);
  t3.append();
  t3.setValue(QStringLiteral("Id"), QStringLiteral("77"));
  t3.setValue(QStringLiteral("Opis"), QStringLiteral("Wieprzowina"));
  t3.post();
  TFrm_procopis w(dm());
  w.showPage(TFrm_procopis::Registers);
  auto* grid = w.findChild<QTableView*>(QStringLiteral("DBGrid3"));
  // The default register is Tab(1), which is empty here, hence no rows in the grid.
  EXPECT_EQ(&w.registerTable(), &dm().Tab(1));
  EXPECT_EQ(grid->model()->rowCount(), 0);
  // Choosing entry 2 binds the grid to Tab(3), the table that holds the added row.
  w.chooseRegister(2);
  EXPECT_EQ(&w.registerTable(), &t3);
  ASSERT_EQ(grid->model()->rowCount(), 1);
  // Column 1 shows Opis.
  EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("Wieprzowina"));
  // Typed in place into the register shown.
  EXPECT_TRUE(grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("Wołowina")));
  // Editing through the grid's model puts the bound table itself into Edit.
  EXPECT_EQ(t3.state(), Dataset::State::Edit);
  // The single close question is answered Yes, so the edit is posted and reads back after the
  // refresh.
  dialogs_.script({Answer::Yes});
  EXPECT_TRUE(w.confirmClose());
  t3.refresh();
  EXPECT_EQ(t3.text(QStringLiteral("Opis")), QStringLiteral("Wołowina"));
  auto* print = w.findChild<QPushButton*>(QStringLiteral("Button_Drukuj"));
  // The print button is hidden on the registers page and shown again on the program page.
  EXPECT_TRUE(print->isHidden());
  w.showPage(TFrm_procopis::ByProgramNumber);
  EXPECT_FALSE(print->isHidden());
}

TEST_F(ProcopisTest, StatusBarsFollowTheDataModuleMessages) {
  open();
  for (const char* id : {"1000", "2000", "3000"})
    addName(*dm().Tab_procname, QString::fromLatin1(id), QStringLiteral("x"));
  dm().Tab_procname->first();
  TFrm_procopis w(dm());
  w.showPage(TFrm_procopis::ByProductId);
  // The first row is current, so the position is 1 of 3; the program table is empty, so its
  // position is blank and its count is 0.
  EXPECT_EQ(w.statusTexts(TFrm_procopis::ByProductId), (QStringList{"Pozycja: 1", "Ilość: 3"}));
  w.showPage(TFrm_procopis::ByProgramNumber);
  EXPECT_EQ(w.statusTexts(TFrm_procopis::ByProgramNumber), (QStringList{"Pozycja: ", "Ilość: 0"}));

  // The table's own events reach the window.
  dm().Tab_procname->last();
  // Lets the queued notifications of the dataset reach the window before the status is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(w.statusTexts(TFrm_procopis::ByProductId), (QStringList{"Pozycja: 3", "Ilość: 3"}));
  addName(*dm().Tab_procname, QStringLiteral("4000"), QStringLiteral("y"));
  QCoreApplication::processEvents();
  EXPECT_EQ(w.statusTexts(TFrm_procopis::ByProductId).at(1), QStringLiteral("Ilość: 4"));

  // wParam carries the count and lParam the position; in these cases -1 as wParam keeps the count
  // shown, -1 as lParam blanks the position, and a count of 0 blanks it too.
  struct Case {
    int message;
    qint64 wParam, lParam;
    int page;
    QStringList texts;
  };
  const Case cases[] = {
      {msg::ProcessNamesScrolled, -1, 2, TFrm_procopis::ByProductId, {"Pozycja: 2", "Ilość: 4"}},
      {msg::ProcessNamesChanged, 5, -1, TFrm_procopis::ByProductId, {"Pozycja: ", "Ilość: 5"}},
      {msg::ProgramNamesChanged, 9, 4, TFrm_procopis::ByProgramNumber, {"Pozycja: 4", "Ilość: 9"}},
      // The program table is empty indeed: no position, the count kept.
      {msg::ProgramNamesScrolled, -1, 6, TFrm_procopis::ByProgramNumber, {"Pozycja: ", "Ilość: 9"}},
      {msg::ProgramNamesChanged, 0, 1, TFrm_procopis::ByProgramNumber, {"Pozycja: ", "Ilość: 0"}},
  };
  for (const Case& c : cases) {
    PostedMessage m(c.message, c.wParam, c.lParam);
    // sendEvent delivers synchronously and leaves ownership with the caller, so the stack message
    // is fine and statusTexts can be read at once.
    QCoreApplication::sendEvent(&w, &m);
    EXPECT_EQ(w.statusTexts(c.page), c.texts) << c.message;
  }
}

// Builds a dBase file with shapelib, points the settings at it and its four fields, and expects
// the window to show it read-only, hide the sort box, drop the navigator and print the rows the
// grid shows.
TEST_F(ProcopisTest, AnExternalProductBaseIsShownReadOnlyWithItsOwnFields) {
  const QString base = dir_.path(QStringLiteral("wyroby.dbf"));
  DBFHandle h = DBFCreate(base.toLocal8Bit().constData());
  ASSERT_TRUE(h);
  // Field widths: IDW 10 digits, NAZWA 40 characters, MIES 2 digits, ROK 4 digits.
  DBFAddField(h, "IDW", FTDouble, 10, 0);
  DBFAddField(h, "NAZWA", FTString, 40, 0);
  DBFAddField(h, "MIES", FTDouble, 2, 0);
  DBFAddField(h, "ROK", FTDouble, 4, 0);
  const std::pair<int, const char*> products[] = {{122222, "Boczek"}, {121111, "Szynka"}};
  int i = 0;
  for (const auto& [id, name] : products) {
    // Record i, with fields addressed by index in the order they were added.
    DBFWriteDoubleAttribute(h, i, 0, id);
    DBFWriteStringAttribute(h, i, 1, name);
    DBFWriteDoubleAttribute(h, i, 2, 3);
    DBFWriteDoubleAttribute(h, i, 3, 2024);
    ++i;
  }
  // Closing writes the file out before the module opens it.
  DBFClose(h);
  StationSettings s;
  s.setNumber(StationSettings::ExternalBase, 1);
  s.setText(StationSettings::ExternalBasePath, base);
  s.setText(StationSettings::ExternalIdField, QStringLiteral("IDW"));
  s.setText(StationSettings::ExternalNameField, QStringLiteral("NAZWA"));
  s.setText(StationSettings::ExternalMonthField, QStringLiteral("MIES"));
  s.setText(StationSettings::ExternalYearField, QStringLiteral("ROK"));
  open(s);
  // The dialog texts are joined into the failure message to show why the base did not open.
  ASSERT_TRUE(dm().nameSource.external()) << dialogs_.texts().join('|').toStdString();

  TFrm_procopis w(dm());
  EXPECT_TRUE(w.showsExternalBase());
  EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isHidden());
  const QAbstractItemModel* m = w.findChild<QTableView*>(QStringLiteral("DBGrid1"))->model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("IDW"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAZWA"));
  ASSERT_EQ(m->rowCount(), 2);
  // Szynka, written second but with the lower IDW, comes first, so the grid does not follow file
  // order.
  EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("Szynka"));
  EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("Boczek"));
  // No cell of either column may be editable.
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 2; ++col) EXPECT_FALSE(m->flags(m->index(r, col)) & Qt::ItemIsEditable);
  // The navigator that would change the local table is not on this page.
  EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("DBNavigator1")));
  // Its name list prints what the page shows, not the local table.
  const auto rows = w.namesShown();
  ASSERT_EQ(rows.size(), 2u);
  // The key is compared with the grid's own text rather than a literal, because the printed key
  // must match what the page shows.
  EXPECT_EQ(rows[0].key, m->index(0, 0).data().toString());
  EXPECT_EQ(rows[0].name, QStringLiteral("Szynka"));
  EXPECT_EQ(rows[1].name, QStringLiteral("Boczek"));
}

using testing_support::pdfText;

// A printer writing a PDF file that tells when a page is finished.
class WatchedPrinter : public QPrinter {
 public:
  // High resolution and PDF output into the given file, so tests can read back what was printed.
  explicit WatchedPrinter(const QString& file) : QPrinter(QPrinter::HighResolution) {
    setOutputFormat(QPrinter::PdfFormat);
    setOutputFileName(file);
  }
  // The hook runs before the base call, so it observes the window between two pages.
  bool newPage() override {
    if (onNewPage) onNewPage();
    return QPrinter::newPage();
  }
  // Empty by default; newPage checks it before calling.
  std::function<void()> onNewPage;
};

// Ninety program names need a second page; printNames must return false, show a single warning
// carrying the printer's name after CRLF, and leave the grid enabled.
TEST_F(ProcopisTest, APrinterThatRefusesTheNextPageIsWarnedOfNotTakenForPrinted) {
  openEmpty();
  addProgramNames(90, QStringLiteral("Wędzenie nr %1"));
  TFrm_procopis w(dm());
  w.showPage(TFrm_procopis::ByProgramNumber);
  const QString paper = dir_.path(QStringLiteral("drukarka.pdf"));
  processes_testing::OfflineAfterFirstPage printer(paper);
  // Cleared so only the print warning is counted.
  dialogs_.clear();
  EXPECT_FALSE(w.printNames(printer));
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Warning);
  EXPECT_EQ(dialogs_.texts()[0],
            QStringLiteral("Wystąpił problem inicjalizacji drukarki domyślnej !\r\n") + printer.printerName());
  EXPECT_TRUE(w.findChild<QTableView*>(QStringLiteral("DBGrid2"))->isEnabled());
}

TEST_F(ProcopisTest, NameListsPrintThePageShownOnPaperInPdfAndInThePreview) {
  StationSettings askFirst;
  // ChoosePrinter set to 1 makes printNames call printerDialog before printing.
  askFirst.setNumber(StationSettings::ChoosePrinter, 1);
  openEmpty(askFirst);
  addName(*dm().Tab_procname, QStringLiteral("40050601"), QStringLiteral("Szynka gotowana – łopatka"));
  addProgramNames(90, QStringLiteral("Wędzenie źródlane nr %1"));
  TFrm_procopis w(dm());
  auto* print = w.findChild<QPushButton*>(QStringLiteral("Button_Drukuj"));
  auto* toPdf = w.findChild<QPushButton*>(QStringLiteral("Button_DoPDF"));
  auto* preview = w.findChild<QPushButton*>(QStringLiteral("Button_Podglad"));
  ASSERT_TRUE(print && toPdf && preview);
  EXPECT_TRUE(print->isEnabled());
  EXPECT_TRUE(preview->isHidden());
  auto* grid1 = w.findChild<QTableView*>(QStringLiteral("DBGrid1"));
  auto* grid2 = w.findChild<QTableView*>(QStringLiteral("DBGrid2"));

  // The station asks for the printer dialog: cancelled, nothing printed.
  const QString paper = dir_.path(QStringLiteral("drukarka.pdf"));
  int asked = 0;
  bool answer = false;
  // Replaces the printer dialog: asked counts its calls and answer is what it returns.
  w.printerDialog = [&](QPrinter&, QWidget*) {
    ++asked;
    return answer;
  };
  w.showPage(TFrm_procopis::ByProgramNumber);
  {
    WatchedPrinter printer(paper);
    EXPECT_FALSE(w.printNames(printer));
    EXPECT_EQ(asked, 1);
    // A cancelled dialog must leave no file behind.
    EXPECT_FALSE(QFile::exists(paper));
  }
  // Accepted: printed over two pages with both grids disabled meanwhile.
  answer = true;
  {
    WatchedPrinter printer(paper);
    QList<bool> gridsEnabled;
    // Each page break records both grids; exactly two entries, both false, mean one break (90
    // names on two pages) with the grids disabled meanwhile.
    printer.onNewPage = [&] { gridsEnabled << grid1->isEnabled() << grid2->isEnabled(); };
    ASSERT_TRUE(w.printNames(printer));
    EXPECT_EQ(gridsEnabled, (QList<bool>{false, false}));
  }
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(grid1->isEnabled() && grid2->isEnabled());
  QString text = pdfText(paper);
  EXPECT_TRUE(text.trimmed().startsWith(QStringLiteral("Lista nazw procesów")));
  EXPECT_TRUE(text.contains(QStringLiteral("Program")));
  EXPECT_TRUE(text.contains(QStringLiteral("Wędzenie źródlane nr 90")));
  // The program page was printed, so the product page's heading is absent.
  EXPECT_FALSE(text.contains(QStringLiteral("ID wyrobu")));

  // "Do PDF": the page shown, never the printer dialog.
  w.showPage(TFrm_procopis::ByProductId);
  const QString chosen = dir_.path(QStringLiteral("nazwy.pdf"));
  QString suggested;
  // The chooser receives the suggested name built with the day and returns the path to write.
  w.setPdfChooser([&](QWidget*, const QString& s) {
    suggested = s;
    return chosen;
  });
  toPdf->click();
  // Still 2: the PDF path never opens the printer dialog.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(suggested, QStringLiteral("nazwy_procesow_2024-03-01.pdf"));
  text = pdfText(chosen);
  EXPECT_TRUE(text.contains(QStringLiteral("ID wyrobu")));
  EXPECT_TRUE(text.contains(QStringLiteral("Szynka gotowana – łopatka")));
  EXPECT_FALSE(text.contains(QStringLiteral("Wędzenie")));

  // Without a printer: the warning, nothing printed, the grids usable.
  w.printerDialog = [](QPrinter&, QWidget*) { return true; };
  dialogs_.clear();
  // A PDF printer given no output file; printNames is expected to fail on it with the warning and
  // re-enable the grids.
  QPrinter none;
  none.setOutputFormat(QPrinter::PdfFormat);
  EXPECT_FALSE(w.printNames(none));
  ASSERT_EQ(dialogs_.texts().size(), 1);
  EXPECT_TRUE(dialogs_.texts()[0].startsWith(QStringLiteral("Wystąpił problem inicjalizacji drukarki domyślnej !")));
  EXPECT_TRUE(grid1->isEnabled());

  // The preview draws the same pages.
  w.showPage(TFrm_procopis::ByProgramNumber);
  int previewPages = 0;
  // Replaces running the dialog; updatePreview makes the widget lay out its pages so pageCount can
  // be compared with the two pages on paper.
  w.runPreview = [&](QPrintPreviewDialog& dialog) {
    auto* view = dialog.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(view, nullptr);
    view->updatePreview();
    previewPages = view->pageCount();
  };
  EXPECT_TRUE(w.previewNames());
  EXPECT_EQ(previewPages, 2);

  // No list on the registers page.
  w.showPage(TFrm_procopis::Registers);
  // On the registers page the PDF button is hidden and printNamesToPdf returns false.
  EXPECT_TRUE(toPdf->isHidden());
  EXPECT_FALSE(w.printNamesToPdf());
}

}  // namespace
