// The process list offscreen: the filter and its window, the sample
// columns per controller type, hidden values, deletion, notes, the layout
// file and CSV export.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTextEdit>
#include <QThread>

#include "common/postedmessage.h"
#include "processes/tform_filtr_procesow.h"
#include "processes/printshortlist.h"
#include "processes/tfrm_procesy.h"
#include "processes/tfrm_uwagi.h"
#include "shell/session.h"
#include "store/engine/datasetmodel.h"
#include "tests/processes/offlineprinter.h"
#include "tests/store/storefixture.h"
#include "tests/support/testdirs.h"

namespace {

using processes::TForm_Filtr_procesow;
using processes::TFrm_procesy;
using processes::TFrm_Uwagi;

class ProcessListTest : public store_testing::ModuleTest {
 protected:
  // Builds the store at construction, so every test body starts with a database. Tests that need
  // other station settings call open(s) again themselves.
  ProcessListTest() { open(); }

  // Builds a fresh list window for the given user and returns it. The reference stays valid only
  // until the next call, because that call destroys the window first.
  TFrm_procesy& window(bool administrator = true) {
    // The earlier window goes before the session is changed and a new one is built. Tests
    // therefore never hold two windows over one data module, and `w` from an earlier call dangles
    // afterwards.
    w_.reset();
    // The startup directory is where the window keeps its layout file, wkwz.ini, which the layout
    // tests read back from dir_.
    session_.startupDirectory = dir_.path();
    session_.dataModule = &dm();
    session_.administrator = administrator;
    // The level always follows the flag: kAdministrator for an administrator, kOperator otherwise.
    session_.level = administrator ? shell::kAdministrator : shell::kOperator;
    w_ = std::make_unique<TFrm_procesy>(session_);
    // prepare() fills the grids and reads the printout hooks. Tests call it again after changing
    // runFilter, printProcess or printShortList, and to reset the controller choice.
    w_->prepare();
    return *w_;
  }

  // The Lp column of the upper grid, top to bottom.
  QStringList listed() const {
    QStringList out;
    // Column 0 of the process grid holds the Lp, so this returns the process numbers in displayed
    // order.
    auto* m = w_->processGrid()->model();
    for (int r = 0; r < m->rowCount(); ++r) out.append(m->data(m->index(r, 0)).toString());
    return out;
  }

  // Inserts one pro_data row for `process` with a fixed time, cycle, phase and set points. The
  // five arguments bind in order to the five placeholders. Tests pass -300 to stand for a value
  // the controller did not report (see the hidden-values test).
  void sample(qint64 process, double chamber, double core, int humidity, int smoke = 0) {
    dm().database().exec(
        QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, "
                       "TempBatonu, Wilgotn, ZadTempKomory, ZadTempBatonu, ZadWilgotn, ZadCzasCyklu, AlarmStatus, "
                       "Temp_Smoke) VALUES (?, '2024-03-01 10:00:00.000', 2, 1, '00:05:00.000', ?, ?, ?, 80, 70, 0, "
                       "'01:30:00.000', 0, ?)"),
        {process, chamber, core, humidity, smoke});
  }

  // The grid's cursor to `row`, and the message the move posts delivered.
  void pointAt(int row) {
    auto* g = w_->processGrid();
    g->setCurrentIndex(g->model()->index(row, 0));
    // Moving the cursor only posts a message to the window, and the sample grid is refilled when
    // that message is handled. Without delivering it here, the sample grid would still show the
    // previous process.
    QCoreApplication::sendPostedEvents(w_.get(), PostedMessage::eventType());
  }

  // Collects the header titles of the sample grid's visible columns in model order. The hidden
  // columns of the current controller type are therefore left out.
  QStringList sampleTitles() const {
    QStringList out;
    auto* g = w_->sampleGrid();
    for (int c = 0; c < g->model()->columnCount(); ++c)
      if (!g->isColumnHidden(c)) out.append(g->model()->headerData(c, Qt::Horizontal).toString());
    return out;
  }

  // Declared before w_, so members are destroyed in reverse order and the window goes before the
  // session it was built from.
  shell::Session session_;
  std::unique_ptr<TFrm_procesy> w_;
};

struct FilterCase {
  // SCOPED_TRACE label for the case.
  const char* what;
  // The four texts typed into the filter dialog's from, to, product and program edits; an empty
  // text leaves that field blank.
  const char* from;
  const char* to;
  const char* product;
  const char* program;
  QStringList expected;  // product IDs accepted, in date order
};

// The four processes straddle the midnights around 2024-03-01, with programs 0, 5, 0 and 12. For
// "one whole day", from and to both 2024-03-01 accept 00:00 and 23:59 of that day, so the to-date
// counts to the end of its day. "Whole product ID" shows that 1234 is not matched as a prefix of
// 12345678.
TEST_F(ProcessListTest, FilterWindowCriteriaSelectTheRightProcesses) {
  const int c = addController(QStringLiteral("Wędzarnia 1"));
  addProcess(c, at(2024, 2, 29, 23, 59), QStringLiteral("11111111"), 0);
  addProcess(c, at(2024, 3, 1, 0, 0), QStringLiteral("1234"), 5);
  addProcess(c, at(2024, 3, 1, 23, 59), QStringLiteral("12345678"), 0);
  addProcess(c, at(2024, 3, 2, 0, 0), QStringLiteral("22222222"), 12);
  const FilterCase cases[] = {
      {"one whole day", "2024-03-01", "2024-03-01", "", "", {"1234", "12345678"}},
      {"open from-date", "", "2024-03-01", "", "", {"11111111", "1234", "12345678"}},
      {"open to-date", "2024-03-01", "", "", "", {"1234", "12345678", "22222222"}},
      {"whole product ID", "", "", "1234", "", {"1234"}},
      {"program 0 is a criterion", "", "", "", "0", {"11111111", "12345678"}},
      {"empty program is any", "", "", "", "", {"11111111", "1234", "12345678", "22222222"}},
  };
  // One window serves all cases, and each openFilter replaces the criteria left by the case
  // before.
  TFrm_procesy& w = window();
  for (const FilterCase& fc : cases) {
    SCOPED_TRACE(fc.what);
    // runFilter stands in for showing the dialog and is called synchronously inside openFilter, so
    // capturing the loop's `fc` by reference is valid.
    w.runFilter = [&](TForm_Filtr_procesow& f) {
      f.fromEdit()->setText(QString::fromUtf8(fc.from));
      f.toEdit()->setText(QString::fromUtf8(fc.to));
      f.productEdit()->setText(QString::fromUtf8(fc.product));
      f.programEdit()->setText(QString::fromUtf8(fc.program));
      f.findChild<QPushButton*>(QStringLiteral("Button_Filtr"))->click();
    };
    w.openFilter();
    EXPECT_TRUE(dm().processFilter.active);
    QStringList ids;
    auto* m = w.processGrid()->model();
    // Column 2 of the process grid is the product ID.
    for (int r = 0; r < m->rowCount(); ++r) ids.append(m->data(m->index(r, 2)).toString());
    EXPECT_EQ(ids, fc.expected);
    // An active filter tints the grid and its Lp column with the filter colour, while the date
    // column carries the ordering colour.
    EXPECT_EQ(w.gridColour(), TFrm_procesy::kFilterColour);
    EXPECT_EQ(w.processColumnColour(1), TFrm_procesy::kOrderColour) << "listed by date";
    EXPECT_EQ(w.processColumnColour(0), TFrm_procesy::kFilterColour);
  }
}

TEST_F(ProcessListTest, FilterWindowClosingDecidesTheActiveState) {
  const int c = addController(QStringLiteral("K1"));
  addProcess(c, at(2024, 3, 1, 8), QStringLiteral("1"));
  addProcess(c, at(2024, 3, 5, 8), QStringLiteral("2"));
  TFrm_procesy& w = window();
  // The dialog is a named child of the window, so the same object, with its stored criteria, is
  // reused by every openFilter.
  TForm_Filtr_procesow* dialog = w.findChild<TForm_Filtr_procesow*>(QStringLiteral("Form_Filtr_procesow"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Filtruj listę procesów"));

  // The title bar's button after changing a date: new criteria, still off.
  w.runFilter = [](TForm_Filtr_procesow& f) {
    EXPECT_EQ(f.programEdit()->text(), QString()) << "no program shows empty";
    f.fromEdit()->setText(QStringLiteral("2024-03-05"));
    // Closing without accepting still stores the changed from-date (2024-03-05), but the filter
    // stays off, so both processes stay listed and the grid stays white.
    f.close();
  };
  w.openFilter();
  EXPECT_FALSE(dm().processFilter.active);
  EXPECT_EQ(dm().processFilter.from, at(2024, 3, 5));
  EXPECT_EQ(listed().size(), 2);
  EXPECT_EQ(w.gridColour(), QColor(Qt::white));

  // Switched on, then the title bar again: stays on with the new date.
  w.runFilter = [](TForm_Filtr_procesow& f) { f.acceptFilter(); };
  w.openFilter();
  EXPECT_EQ(listed(), QStringList{QStringLiteral("2")});
  // The dialog opens showing the stored criteria. Closing it while the filter is on keeps it on
  // and applies the edits: from cleared, to 2024-03-01 leaves only "1".
  w.runFilter = [](TForm_Filtr_procesow& f) {
    EXPECT_EQ(f.fromEdit()->text(), QStringLiteral("2024-03-05")) << "the stored criteria are shown";
    f.fromEdit()->setText(QString());
    f.toEdit()->setText(QStringLiteral("2024-03-01"));
    f.close();
  };
  w.openFilter();
  EXPECT_TRUE(dm().processFilter.active);
  EXPECT_EQ(listed(), QStringList{QStringLiteral("1")});

  // "&Wyłącz filtr": off, criteria back to any.
  w.runFilter = [](TForm_Filtr_procesow& f) { f.findChild<QPushButton*>(QStringLiteral("Button_Wylacz"))->click(); };
  w.openFilter();
  EXPECT_FALSE(dm().processFilter.active);
  EXPECT_TRUE(dm().processFilter.to.isZero());
  EXPECT_EQ(dm().processFilter.program, -1);
  EXPECT_EQ(listed().size(), 2);
}

// The dialog is built on its own, with no list window, since only its edits' validators are
// tested. Product IDs keep at most 8 digits and programs at most 3. Letters and the minus sign are
// dropped, so "-1" becomes "1".
TEST_F(ProcessListTest, FilterFieldsTakeOnlyDigitsUpToTheirLength) {
  TForm_Filtr_procesow f;
  struct {
    QLineEdit* edit;
    const char* typed;
    const char* kept;
  } const cases[] = {{f.productEdit(), "123456789", "12345678"},
                     {f.productEdit(), "12a4", "124"},
                     {f.programEdit(), "1000", "100"},
                     {f.programEdit(), "-1", "1"}};
  for (const auto& c : cases) {
    c.edit->clear();
    // Typed one character at a time, as the validator sees keys.
    for (QChar ch : QString::fromUtf8(c.typed)) {
      // Key code 0 with text: the edit inserts the event's text, which passes through the
      // validator one character at a time.
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(c.edit, &key);
    }
    EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.kept)) << c.typed;
  }
}

TEST_F(ProcessListTest, ControllerChoiceNarrowsTheListAndSetsTheColumns) {
  // The controller type is read from the description text.
  const int a = addController(QStringLiteral("Suszarnia"), QStringLiteral("typ: pv900kor"));
  const int b = addController(QStringLiteral("Wędzarnia"), QStringLiteral("typ: pvx372"));
  const qint64 p1 = addProcess(a, at(2024, 3, 1));
  addProcess(b, at(2024, 3, 2));
  TFrm_procesy& w = window();
  // Index 0 of the choices is the "all" entry, so index 1 is the first controller, "Suszarnia".
  EXPECT_EQ(w.controllerChoices(),
            (QStringList{QStringLiteral("< Wszystkie >"), QStringLiteral("Suszarnia"), QStringLiteral("Wędzarnia")}));
  w.chooseController(1);
  EXPECT_EQ(listed(), QStringList{QString::number(p1)});
  // Column 4's title comes from the chosen controller's type.
  EXPECT_EQ(sampleTitles().value(4), QStringLiteral("Wilg.Drew"));
  EXPECT_EQ(w.gridColour(), QColor(Qt::white)) << "the controller alone is no active filter";
  // Every opening starts from all controllers again.
  w.prepare();
  EXPECT_EQ(dm().processFilter.controller, 0);
  EXPECT_EQ(listed().size(), 2);
}

TEST_F(ProcessListTest, SampleColumnsFollowTheTypeUnderTheCursor) {
  // Station settings with a smoke label, which the window puts into the smoke column's title for
  // types that show it.
  StationSettings s;
  s.setText(StationSettings::SmokeLabel, QStringLiteral("Dym"));
  open(s);
  const int wood = addController(QStringLiteral("Suszarnia"), QStringLiteral("typ: pv900kor"));
  // An upper-case prefix is not recognised, so this controller counts as an unknown type. The tdz
  // controller has no prefix at all and is still typed.
  const int unknown = addController(QStringLiteral("Stara"), QStringLiteral("TYP: xyz"));
  const int tdz = addController(QStringLiteral("TDZ"), QStringLiteral("tdz6000"));
  addProcess(wood, at(2024, 3, 1));
  addProcess(unknown, at(2024, 3, 2));
  addProcess(tdz, at(2024, 3, 3));
  TFrm_procesy& w = window();

  // Expected titles for a type: the shown columns of that type's row from the store's column
  // table.
  auto titlesOf = [](const store::SampleColumns& row) {
    QStringList out;
    for (const auto& c : row)
      if (c.shown()) out.append(c.title);
    return out;
  };
  // The cursor starts on the last row, the newest process by date, here the tdz controller's, of
  // type 11.
  EXPECT_EQ(sampleTitles(), titlesOf(store::sampleColumns(11, QStringLiteral("Dym"))))
      << "opened on the newest process, a tdz6000 with its smoke column";
  EXPECT_TRUE(sampleTitles().contains(QStringLiteral("Dym")));
  // Row 0 is the oldest process, the controller typed 7; row 1 is the controller of unknown type.
  pointAt(0);
  EXPECT_EQ(sampleTitles(), titlesOf(store::sampleColumns(7)));
  pointAt(1);
  EXPECT_EQ(sampleTitles(), titlesOf(store::sampleColumns(1))) << "an unknown type takes type 1's row";
  // Column widths come from the same type row as the titles.
  EXPECT_EQ(w.sampleGrid()->columnWidth(12), store::sampleColumns(1)[12].width);
}

// Row 0 has chamber -300, core 0 and humidity 0; row 1 has core -300. Both -300 cells are hidden,
// and a humidity of 0 is hidden too, while a core of 0 is shown as "0.0". The set-point humidity,
// 0 in every sample, is never hidden.
TEST_F(ProcessListTest, HiddenSampleValuesAreLeftOutOfTheGrid) {
  const int c = addController(QStringLiteral("K1"), QStringLiteral("typ: pvx5300"));
  const qint64 p = addProcess(c, at(2024, 3, 1));
  sample(p, -300, 0, 0);  // chamber absent, core zero, humidity zero
  sample(p, 65.5, -300, 45);
  TFrm_procesy& w = window();
  // Column indexes are looked up by field name, so the test follows the store's column order
  // instead of fixed numbers.
  const QStringList fields = store::sampleColumnFields();
  const int chamber = static_cast<int>(fields.indexOf(QStringLiteral("TempKomory")));
  const int core = static_cast<int>(fields.indexOf(QStringLiteral("TempBatonu")));
  const int humidity = static_cast<int>(fields.indexOf(QStringLiteral("Wilgotn")));
  const int setHumidity = static_cast<int>(fields.indexOf(QStringLiteral("ZadWilgotn")));
  struct {
    int row, column;
    bool hidden;
  } const cases[] = {{0, chamber, true}, {0, core, false},     {0, humidity, true},    {1, chamber, false},
                     {1, core, true},    {1, humidity, false}, {0, setHumidity, false}};
  auto* m = w.sampleGrid()->model();
  ASSERT_EQ(m->rowCount(), 2);
  for (const auto& c : cases) {
    EXPECT_EQ(w.sampleCellHidden(c.row, c.column), c.hidden) << c.row << "/" << fields[c.column].toStdString();
  }
  EXPECT_EQ(m->data(m->index(0, core)).toString(), QStringLiteral("0.0")) << "a zero core temperature shows";
  EXPECT_EQ(m->data(m->index(1, chamber)).toString(), QStringLiteral("65.5"));
}

// Three cases in order on one process with one sample. "No" to the first question stops there.
// "Yes" then "No" asks both and keeps everything. Two "Yes" remove the samples and the header row.
// The deleting case comes last, so the earlier ones still find the process.
TEST_F(ProcessListTest, DeletionAsksTwiceAndDeletesOnlyAfterTwoYes) {
  const int c = addController(QStringLiteral("K1"));
  const qint64 p = addProcess(c, at(2024, 3, 1));
  sample(p, 50, 40, 30);
  const QString first = QStringLiteral("Czy usunąć wybrany proces ?");
  const QString second = QStringLiteral("Usuwanie Procesu ! Kontynuować ?");
  struct {
    std::initializer_list<Dialogs::Answer> answers;
    QStringList asked;
    bool deleted;
  } const cases[] = {
      {{Dialogs::Answer::No}, {first}, false},
      {{Dialogs::Answer::Yes, Dialogs::Answer::No}, {first, second}, false},
      {{Dialogs::Answer::Yes, Dialogs::Answer::Yes}, {first, second}, true},
  };
  TFrm_procesy& w = window();
  for (const auto& k : cases) {
    dialogs_.clear();
    dialogs_.script(k.answers);
    EXPECT_EQ(w.deleteCurrent(), k.deleted);
    EXPECT_EQ(dialogs_.texts(), k.asked);
    for (const auto& shown : dialogs_.shown()) {
      EXPECT_EQ(shown.kind, Dialogs::Kind::YesNo);
      EXPECT_EQ(shown.caption, QStringLiteral("Potwierdzenie"));
    }
    const int samples =
        dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data WHERE Lp_main = ?"), {p}).toInt();
    const int headers = dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt();
    EXPECT_EQ(samples, k.deleted ? 0 : 1);
    EXPECT_EQ(headers, k.deleted ? 0 : 1);
  }
  // After the deleting case the process list refreshes to empty.
  EXPECT_TRUE(listed().isEmpty());
}

TEST_F(ProcessListTest, F10ShowsTheDeleteButtonOnlyToAnAdministrator) {
  const int c = addController(QStringLiteral("K1"));
  addProcess(c, at(2024, 3, 1));
  // F10 toggles the delete button for an administrator; for an operator the button stays hidden on
  // both presses.
  for (bool administrator : {false, true}) {
    SCOPED_TRACE(administrator);
    TFrm_procesy& w = window(administrator);
    EXPECT_TRUE(w.deleteButton()->isHidden());
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &f10);
    EXPECT_EQ(w.deleteButton()->isHidden(), !administrator);
    QCoreApplication::sendEvent(&w, &f10);
    EXPECT_TRUE(w.deleteButton()->isHidden());
  }
  // Reached some other way, deletion is still refused to an operator.
  TFrm_procesy& w = window(false);
  dialogs_.clear();
  // Every question would be answered "Yes", yet the operator gets a single warning and no row is
  // removed.
  dialogs_.setFallback(Dialogs::Answer::Yes);
  EXPECT_FALSE(w.deleteCurrent());
  EXPECT_EQ(dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(), 1);
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Warning);
}

TEST_F(ProcessListTest, ChartSettingsButtonFollowsTheUserAndTheStationSetting) {
  struct {
    bool administrator, stationAllows, allowed;
  } const cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
  for (const auto& k : cases) {
    StationSettings s;
    s.setNumber(StationSettings::ChartButtonForOperator, k.stationAllows ? 1 : 0);
    // The window is destroyed before the store is reopened with new settings, so no window
    // outlives the data module it was built on.
    w_.reset();
    open(s);
    EXPECT_EQ(window(k.administrator).chartSettingsAllowed(), k.allowed) << k.administrator << k.stationAllows;
  }
}

TEST_F(ProcessListTest, OrderingByATitleColoursThatColumn) {
  const int c = addController(QStringLiteral("K1"));
  // `later` is added first and so has the smaller Lp; `earlier` has Lp one higher.
  const qint64 later = addProcess(c, at(2024, 3, 5));
  const qint64 earlier = addProcess(c, at(2024, 3, 1));
  TFrm_procesy& w = window();
  // By default the list is ordered by date, so the earlier date comes first.
  EXPECT_EQ(listed(), (QStringList{QString::number(earlier), QString::number(later)}));
  // Ordering by Lp puts `later`, the lower Lp, first, and moves the ordering colour from the date
  // column to column 0.
  w.orderBy(0);
  EXPECT_EQ(listed(), (QStringList{QString::number(later), QString::number(earlier)}));
  EXPECT_EQ(w.processColumnColour(0), TFrm_procesy::kOrderColour);
  EXPECT_EQ(w.processColumnColour(1), QColor(Qt::white));
  // Only columns 0 and 1 order the list; any other title leaves both order and colour unchanged.
  w.orderBy(3);  // other titles do nothing
  EXPECT_EQ(w.processColumnColour(0), TFrm_procesy::kOrderColour);
  w.orderBy(1);
  EXPECT_EQ(listed(), (QStringList{QString::number(earlier), QString::number(later)}));
}

TEST_F(ProcessListTest, ColumnLayoutIsKeptInTheSettingsFile) {
  TFrm_procesy& w = window();
  w.processGrid()->setColumnWidth(3, 321);
  // accept() writes the column layout to wkwz.ini in the startup directory, under the list_process
  // group.
  w.accept();
  QSettings ini(dir_.path(QStringLiteral("wkwz.ini")), QSettings::IniFormat);
  EXPECT_TRUE(ini.childGroups().contains(QStringLiteral("list_process")));
  // window() destroys `w` and reads the layout back, so the rest uses w_. The design width of
  // column 3 is 190.
  EXPECT_EQ(window().processGrid()->columnWidth(3), 321);
  w_->restoreDefaultLayout();
  EXPECT_EQ(w_->processGrid()->columnWidth(3), 190);
}

// The chambers are told apart in the list: the controller column fits the
// longest name, never narrower than its design width, also when an earlier
// closing stored the design width; a width the user dragged is kept.
TEST_F(ProcessListTest, TheControllerColumnFitsTheNamesAndKeepsADraggedWidth) {
  // Each name gets its own controller and process, so column 5 holds all three names.
  for (const char* name : {"Wędzarnia 1", "Wędzarnia 2", "Wędzarnia TDZ z generatorem dymu"})
    addProcess(addController(QString::fromUtf8(name)), at(2024, 3, 2, 6));
  constexpr int kColumn = 5;
  TFrm_procesy& w = window();
  // The pixel width of the longest name in the grid's own font; the column must be wider than
  // this.
  const QFontMetrics fm(w.processGrid()->font());
  const int needed = fm.horizontalAdvance(QStringLiteral("Wędzarnia TDZ z generatorem dymu"));
  EXPECT_GT(w.processGrid()->columnWidth(kColumn), needed);
  // The fitted width is stored here, so the next opening must tell a stored design width from one
  // the user dragged.
  w.accept();  // stores the widths

  w_.reset();
  EXPECT_GT(window().processGrid()->columnWidth(kColumn), needed) << "the stored width was the program's own";
  w_->processGrid()->setColumnWidth(kColumn, 333);
  w_->accept();
  w_.reset();
  EXPECT_EQ(window().processGrid()->columnWidth(kColumn), 333) << "dragged by the user";

  // Seven comma-separated widths, one per column, with 70 for column 5, its design width. The
  // window must still widen it to fit the names.
  QSettings(dir_.path(QStringLiteral("wkwz.ini")), QSettings::IniFormat)
      .setValue(QStringLiteral("list_process/ColumnWidths"), QStringLiteral("46,101,66,200,58,70,98"));
  w_.reset();
  EXPECT_GT(window().processGrid()->columnWidth(kColumn), needed) << "a station that stored the design's 70";
  w_->restoreDefaultLayout();
  EXPECT_GT(w_->processGrid()->columnWidth(kColumn), needed);
}

// At the design's size the bar takes a second row: every control keeps its
// full size, inside the window, none over another.
TEST_F(ProcessListTest, TheTopBarIsReadableAtTheDefaultSize) {
  TFrm_procesy& w = window();
  w.restoreDefaultLayout();
  // The window is shown and events processed so the layout gives the bar's controls real geometry.
  w.show();
  QCoreApplication::processEvents();
  QList<QWidget*> bar;
  for (const char* name : {"ComboBox_Sterownik", "Button_Wykres", "Button_Uwaga", "Button_Filtr", "Button_Drukuj",
                           "Button_DoPDF", "Button_Ustaw", "Button_Domyslny", "Button_EksportListy", "DBNavigator1",
                           "Button_Zamknij"})
    bar.append(w.findChild<QWidget*>(QLatin1String(name)));
  for (int i = 0; i < bar.size(); ++i) {
    ASSERT_NE(bar[i], nullptr);
    SCOPED_TRACE(bar[i]->objectName().toStdString());
    // Each control's rectangle in window coordinates. It must be at least as wide as its size
    // hint, inside the window, and clear of every control checked before it.
    const QRect at(bar[i]->mapTo(&w, QPoint(0, 0)), bar[i]->size());
    EXPECT_GE(at.width(), bar[i]->sizeHint().width());
    EXPECT_TRUE(w.rect().contains(at));
    for (int j = 0; j < i; ++j)
      EXPECT_FALSE(at.intersects(QRect(bar[j]->mapTo(&w, QPoint(0, 0)), bar[j]->size())))
          << bar[j]->objectName().toStdString();
  }
}

TEST_F(ProcessListTest, NotesAreSavedWithTheProcessOrLeftAsTheyWere) {
  const int c = addController(QStringLiteral("Wędzarnia Łódź"));
  const qint64 p = addProcess(c, at(2024, 3, 1, 7, 30));
  TFrm_procesy& w = window();
  // The notes dialog is a named child of the window, so all three openings below drive the same
  // object.
  TFrm_Uwagi* notes = w.findChild<TFrm_Uwagi*>(QStringLiteral("Frm_Uwagi"));
  ASSERT_NE(notes, nullptr);
  auto stored = [&] {
    return dm().database().scalar(QStringLiteral("SELECT Uwagi FROM pro_main WHERE Lp = ?"), {p}).toString();
  };

  w.runNotes = [&](TFrm_Uwagi& n) {
    // The title carries the process number, and the start time is shown without milliseconds.
    EXPECT_EQ(n.windowTitle(), QStringLiteral("Uwagi do procesu nr: : %1").arg(p));
    EXPECT_EQ(n.controllerText(), QStringLiteral("Wędzarnia Łódź"));
    EXPECT_EQ(n.startText(), QStringLiteral("2024-03-01 07:30:00"));
    n.editor()->setPlainText(QStringLiteral("Za mało dymu — poprawić"));
    n.findChild<QPushButton*>(QStringLiteral("Button_Zapisz"))->click();
  };
  w.openNotes();
  EXPECT_EQ(stored(), QStringLiteral("Za mało dymu — poprawić"));

  w.runNotes = [&](TFrm_Uwagi& n) {
    EXPECT_EQ(n.editor()->toPlainText(), QStringLiteral("Za mało dymu — poprawić")) << "the notes are loaded";
    n.editor()->setHtml(QStringLiteral("<b>pogrubione</b>"));
    // Cancelling keeps the stored notes and must also end the edit of Tab_procmain, which returns
    // to Browse.
    n.findChild<QPushButton*>(QStringLiteral("Button_Anuluj"))->click();
  };
  w.openNotes();
  EXPECT_EQ(stored(), QStringLiteral("Za mało dymu — poprawić"));
  EXPECT_EQ(dm().Tab_procmain->state(), store::Dataset::State::Browse);

  w.runNotes = [&](TFrm_Uwagi& n) {
    n.editor()->setHtml(QStringLiteral("<b>pogrubione</b>"));
    // Rich text is stored as the editor's HTML. The bold may appear as a CSS font-weight or as a
    // tag, so either is accepted.
    EXPECT_TRUE(n.save());
  };
  w.openNotes();
  EXPECT_TRUE(stored().contains(QStringLiteral("font-weight")) || stored().contains(QStringLiteral("<b>")));
  EXPECT_TRUE(stored().contains(QStringLiteral("pogrubione")));
}

// A download that ends while the notes are open stores the process's end
// (and its alarm state) through the import's own connection on its worker
// thread; saving the notes afterwards must not put the old values back.
TEST_F(ProcessListTest, SavingNotesKeepsWhatAnImportStoredWhileTheyWereOpen) {
  const int c = addController(QStringLiteral("Wędzarnia 2"));
  const qint64 p = addProcess(c, at(2024, 3, 1, 7, 30));
  TFrm_procesy& w = window();
  w.runNotes = [&](TFrm_Uwagi& n) {
    // While the notes are open, the process row is held in Edit.
    ASSERT_EQ(dm().Tab_procmain->state(), store::Dataset::State::Edit);
    QString error;
    // The update runs on another thread through that thread's own connection, the way a download
    // writes the end time and alarm state.
    QThread* import = QThread::create([&] {
      try {
        dm().database().exec(QStringLiteral("UPDATE pro_main SET KoniecDT = '2024-03-01 11:45:00.000', "
                                            "AlarmStatus = 9 WHERE Lp = ?"),
                             {p});
      } catch (const store::StoreError& e) {
        // The error is caught inside the thread, because an exception leaving the thread's
        // function would end the program. It is checked only after wait().
        error = e.text();
      }
      // The thread's connections are closed before it ends, so none outlives the thread that
      // opened it.
      store::Database::closeThreadConnections();
    });
    import->start();
    import->wait();
    delete import;
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    n.editor()->setPlainText(QStringLiteral("Partia na eksport"));
    // Saving must write only the notes: the row keeps the import's end time and alarm state 9.
    EXPECT_TRUE(n.save());
  };
  w.openNotes();
  QSqlQuery q =
      dm().database().exec(QStringLiteral("SELECT Uwagi, KoniecDT, AlarmStatus FROM pro_main WHERE Lp = ?"), {p});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), QStringLiteral("Partia na eksport"));
  EXPECT_EQ(q.value(1).toString(), QStringLiteral("2024-03-01 11:45:00.000"));
  EXPECT_EQ(q.value(2).toInt(), 9);
  // The dataset itself shows the imported end time, formatted without milliseconds.
  EXPECT_EQ(dm().Tab_procmain->text(QStringLiteral("KoniecDT")), QStringLiteral("2024-03-01 11:45:00"));
  // The controller's last process, which the next download compares with,
  // carries the stored row too.
  EXPECT_EQ(
      dm().database().scalar(QStringLiteral("SELECT alarm_status FROM tmp_proc WHERE ID_STEROWNIKA = ?"), {c}).toInt(),
      9);
}

// The CSV as the spreadsheet reads it, without the byte-order mark.
QList<QStringList> readCsv(const QString& path) {
  // The file must open with the UTF-8 byte-order mark; these three bytes are dropped before
  // decoding. Lines are split on CRLF, with empty lines such as the trailing one skipped. Cells
  // are split on every semicolon, with no quoting rules.
  QByteArray bytes = testing_support::readFile(path);
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  QList<QStringList> rows;
  for (const QString& line : QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    rows.append(line.split(QLatin1Char(';')));
  return rows;
}

// A grid's rows as shown: the columns in view, hidden cells empty, the
// decimal comma of the file in place of the grid's point.
QList<QStringList> gridRows(QTableView* grid, const std::function<bool(int, int)>& hidden = {}) {
  QList<QStringList> rows;
  QStringList titles;
  auto* m = grid->model();
  for (int c = 0; c < m->columnCount(); ++c)
    if (!grid->isColumnHidden(c)) titles.append(m->headerData(c, Qt::Horizontal).toString());
  rows.append(titles);
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c) {
      if (grid->isColumnHidden(c)) continue;
      const QVariant v = m->data(m->index(r, c), Qt::EditRole);
      QString text = (hidden && hidden(r, c)) ? QString() : m->data(m->index(r, c)).toString();
      if (v.typeId() == QMetaType::Double) text.replace(QLatin1Char('.'), QLatin1Char(','));
      cells.append(text);
    }
    rows.append(cells);
  }
  return rows;
}

TEST_F(ProcessListTest, CsvExportReadBackEqualsTheGrids) {
  // The "Inna" controller's process is only there to prove the controller choice keeps it out of
  // both exports.
  const int c = addController(QStringLiteral("Wędzarnia Żółć"), QStringLiteral("typ: pfb862"));
  const int other = addController(QStringLiteral("Inna"));
  addProcess(other, at(2024, 2, 1));
  addProcess(c, at(2024, 3, 1, 6), QStringLiteral("40050601"), 3);
  const qint64 p = addProcess(c, at(2024, 3, 2, 6), QStringLiteral("40050602"), 4);
  sample(p, 65.56, -300, 0);
  sample(p, 70, 21.5, 45);
  TFrm_procesy& w = window();
  w.chooseController(static_cast<int>(w.controllerChoices().indexOf(QStringLiteral("Wędzarnia Żółć"))));
  ASSERT_EQ(listed().size(), 2) << "the other controller's process is left out";
  // Row 1 is the newer process, `p`, the one with two samples.
  pointAt(1);
  const QString listPath = dir_.path(QStringLiteral("lista.csv"));
  const QString samplesPath = dir_.path(QStringLiteral("probki.csv"));
  QStringList suggested;
  QString next = listPath;
  w.setFileChooser([&](QWidget*, const QString& s) {
    suggested.append(s);
    return next;
  });

  ASSERT_TRUE(w.exportListCsv());
  const QList<QStringList> list = readCsv(listPath);
  EXPECT_EQ(list, gridRows(w.processGrid()));
  // One title row and two process rows; column 5 is the controller name.
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[1][5], QStringLiteral("Wędzarnia Żółć"));

  next = samplesPath;
  ASSERT_TRUE(w.exportSamplesCsv());
  EXPECT_EQ(suggested.value(1), QStringLiteral("proces_%1.csv").arg(p));
  const QList<QStringList> samples = readCsv(samplesPath);
  // The hidden -300 cells of the first sample are exported empty, and 65.56 is written with a
  // comma.
  EXPECT_EQ(samples, gridRows(w.sampleGrid(), [&](int r, int col) { return w.sampleCellHidden(r, col); }));
  ASSERT_EQ(samples.size(), 3);

  // Given up in the chooser: nothing written.
  next.clear();
  QFile::remove(samplesPath);
  EXPECT_FALSE(w.exportSamplesCsv());
  EXPECT_FALSE(QFile::exists(samplesPath));
}

TEST_F(ProcessListTest, PrintEntriesCallTheirPrintoutsWithPaperOrAChosenPdf) {
  const int c = addController(QStringLiteral("K1"));
  const qint64 p = addProcess(c, at(2024, 3, 1));
  TFrm_procesy& w = window();
  auto* print = w.findChild<QPushButton*>(QStringLiteral("Button_Drukuj"));
  auto* toPdf = w.findChild<QPushButton*>(QStringLiteral("Button_DoPDF"));
  auto* printList = w.findChild<QAction*>(QStringLiteral("Action_DrukujListe"));
  auto* listToPdf = w.findChild<QAction*>(QStringLiteral("Action_ListaDoPDF"));
  ASSERT_TRUE(print && toPdf && printList && listToPdf);
  EXPECT_EQ(printList->text(), QStringLiteral("drukuj skróconą listę procesów"));
  EXPECT_EQ(listToPdf->text(), QStringLiteral("zapisz skróconą listę procesów do PDF"));
  EXPECT_EQ(toPdf->text(), QStringLiteral("Do PDF"));
  // Every print entry is disabled while no printout function is set.
  for (QObject* entry : std::initializer_list<QObject*>{print, toPdf, printList, listToPdf})
    EXPECT_FALSE(entry->property("enabled").toBool()) << entry->objectName().toStdString() << " without a printout";

  QStringList calls, suggested;
  QString chosen = dir_.path(QStringLiteral("wynik.pdf"));
  w.setPdfChooser([&](QWidget*, const QString& s) {
    suggested.append(s);
    return chosen;
  });
  w.printProcess = [&](QWidget* owner, const QString& pdf) {
    EXPECT_EQ(owner, &w);
    calls.append(QStringLiteral("tabela:") + pdf);
  };
  // prepare() re-reads the hooks; with only printProcess set, only the two table entries are
  // enabled.
  w.prepare();
  EXPECT_TRUE(print->isEnabled());
  EXPECT_TRUE(toPdf->isEnabled());
  EXPECT_FALSE(printList->isEnabled()) << "each entry follows its own printout";
  w.printShortList = [&](QWidget*, const QString& pdf) { calls.append(QStringLiteral("lista:") + pdf); };
  w.prepare();
  EXPECT_TRUE(printList->isEnabled());
  EXPECT_TRUE(listToPdf->isEnabled());

  // The paper entries pass an empty path, while the PDF entries pass the chosen file. The
  // suggested names carry the Lp and the fixture's date.
  print->click();
  toPdf->click();
  printList->trigger();
  listToPdf->trigger();
  EXPECT_EQ(calls, (QStringList{QStringLiteral("tabela:"), QStringLiteral("tabela:") + chosen, QStringLiteral("lista:"),
                                QStringLiteral("lista:") + chosen}));
  // The fixture's clock stands on 2024-03-01.
  EXPECT_EQ(suggested, (QStringList{QStringLiteral("proces_%1_2024-03-01.pdf").arg(p),
                                    QStringLiteral("lista_procesow_2024-03-01.pdf")}));

  // Given up in the save dialog: nothing printed.
  calls.clear();
  // An empty chosen path cancels both PDF entries before any printout is called.
  chosen.clear();
  EXPECT_FALSE(w.printProcessToPdf());
  EXPECT_FALSE(w.printShortListToPdf());
  EXPECT_TRUE(calls.isEmpty());

  // No process to print: the table printout is not started, the list is
  // (an empty list still prints its page).
  w.runFilter = [](TForm_Filtr_procesow& f) {
    f.fromEdit()->setText(QStringLiteral("2030-01-01"));
    f.acceptFilter();
  };
  w.openFilter();
  ASSERT_TRUE(listed().isEmpty());
  EXPECT_FALSE(w.printProcessOnPaper());
  EXPECT_TRUE(w.printShortListOnPaper());
  EXPECT_EQ(calls, QStringList{QStringLiteral("lista:")});
}

// The text of a PDF as pdftotext lays it out, or its document information.
QString poppler(const QString& tool, const QString& pdf) {
  // pdfinfo gets the file alone. pdftotext gets -layout and "-", so the text comes on standard
  // output. Either may run up to 30 seconds.
  QProcess p;
  p.start(tool, tool == QLatin1String("pdfinfo") ? QStringList{pdf}
                                                 : QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(p.waitForFinished(30000));
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ProcessListTest, ShortListPrintsWhatTheListShowsOrTellsWhyNot) {
  const int c = addController(QStringLiteral("Wędzarnia Łódź"));
  const qint64 shown = addProcess(c, at(2024, 3, 2, 6), QStringLiteral("40050601"));
  addProcess(c, at(2024, 2, 1, 6), QStringLiteral("30000000"));
  TFrm_procesy& w = window();
  // From 2024-03-01 on, so 40050601 is listed and 30000000, from February, is not.
  w.runFilter = [](TForm_Filtr_procesow& f) {
    f.fromEdit()->setText(QStringLiteral("2024-03-01"));
    f.acceptFilter();
  };
  w.openFilter();
  // The cursor position is remembered to show that printing does not move the dataset's record.
  const int at = dm().Tab_procmain->recNo();

  // Without a printer the job cannot start: the error, and no output.
  QPrinter none;
  none.setOutputFormat(QPrinter::PdfFormat);
  dialogs_.clear();
  EXPECT_FALSE(processes::printShortList(dm(), none, QString()));
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Error);
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Nie wybrano drukarki domyślnej")});

  // A printer (here one writing a file): the job's title, the filter's dates.
  const QString paper = dir_.path(QStringLiteral("drukarka.pdf"));
  // With an output file the job succeeds silently. The document title and the filter's from-date
  // appear in the PDF.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(paper);
  dialogs_.clear();
  ASSERT_TRUE(processes::printShortList(dm(), printer, QString()));
  EXPECT_TRUE(dialogs_.shown().empty());
  EXPECT_TRUE(poppler(QStringLiteral("pdfinfo"), paper).contains(QStringLiteral("KWZ-Skr.lista proces.")));
  const QString text = poppler(QStringLiteral("pdftotext"), paper);
  EXPECT_TRUE(text.contains(QStringLiteral("Lista procesów od: 2024-03-01"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("40050601")));
  EXPECT_FALSE(text.contains(QStringLiteral("30000000"))) << "filtered out of the list";
  EXPECT_EQ(dm().Tab_procmain->recNo(), at);
  EXPECT_EQ(dm().Tab_procmain->value(QStringLiteral("Lp")).toLongLong(), shown);

  // "zapisz skróconą listę procesów do PDF" through the window, as wired.
  const QString chosen = dir_.path(QStringLiteral("lista.pdf"));
  w.setPdfChooser([&](QWidget*, const QString&) { return chosen; });
  // The window's hook is wired to the real short-list printout, so the action's file must read the
  // same as the printer's.
  w.printShortList = [this](QWidget*, const QString& pdf) { processes::printShortList(dm(), pdf); };
  w.prepare();
  w.openFilter();
  w.findChild<QAction*>(QStringLiteral("Action_ListaDoPDF"))->trigger();
  EXPECT_EQ(poppler(QStringLiteral("pdftotext"), chosen), text);

  // A file that cannot be written: its error, no file.
  const QString nowhere = dir_.path(QStringLiteral("brak/lista.pdf"));
  dialogs_.clear();
  EXPECT_FALSE(processes::printShortList(dm(), nowhere));
  ASSERT_EQ(dialogs_.texts().size(), 1);
  EXPECT_TRUE(dialogs_.texts()[0].startsWith(QStringLiteral("Nie udało się zapisać pliku ") + nowhere));
  EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(ProcessListTest, AShortListThePrinterBrokeOffIsAFailureShown) {
  const int c = addController(QStringLiteral("Wędzarnia 1"));
  // 120 processes one hour apart, enough for more than one page.
  for (int i = 0; i < 120; ++i) addProcess(c, at(2024, 2, 1).addMs(i * 3'600'000LL));  // more than a page
  window();
  // A printer that goes unavailable after the first page. The broken-off job must be reported as
  // an error naming that printer.
  processes_testing::OfflineAfterFirstPage printer(dir_.path(QStringLiteral("drukarka.pdf")));
  dialogs_.clear();
  EXPECT_FALSE(processes::printShortList(dm(), printer, QString()));
  ASSERT_EQ(dialogs_.shown().size(), 1);
  EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Error);
  EXPECT_EQ(dialogs_.texts()[0], QStringLiteral("Drukarka %1 nie jest dostępna").arg(printer.printerName()));
}

}  // namespace

namespace {

// A table that no longer matches what the program expects makes the store
// throw while the list is exported or printed: the error is told, nothing
// is written, and the program goes on.
TEST_F(ProcessListTest, StoreErrorsOfTheExportsAndTheShortListAreTold) {
  const int c = addController(QStringLiteral("Wędzarnia 1"));
  const qint64 p = addProcess(c, at(2024, 3, 2, 6), QStringLiteral("40050601"));
  sample(p, 65, 60, 40);
  TFrm_procesy& w = window();
  pointAt(0);
  const QString csv = dir_.path(QStringLiteral("wynik.csv"));
  w.setFileChooser([&](QWidget*, const QString&) { return csv; });
  // Gone under the open window: the samples' table, then the processes' one.
  dm().database().exec(QStringLiteral("DROP TABLE pro_data"));
  // Cases run in order: the second drops pro_main as well, and the third still finds it missing.
  // Each must fail with exactly one error dialog and leave no file.
  const struct Case {
    const char* what;
    std::function<bool()> action;
    QString file;
  } cases[] = {
      {"samples to CSV", [&] { return w.exportSamplesCsv(); }, csv},
      {"list to CSV",
       [&] {
         // Dropping pro_main only in this case lets the first case fail on the samples alone.
         dm().database().exec(QStringLiteral("DROP TABLE pro_main"));
         return w.exportListCsv();
       },
       csv},
      {"short list to PDF",
       [&] { return processes::printShortList(dm(), dir_.path(QStringLiteral("lista.pdf"))); },
       dir_.path(QStringLiteral("lista.pdf"))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    dialogs_.clear();
    EXPECT_FALSE(k.action());
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].kind, Dialogs::Kind::Error);
    EXPECT_FALSE(QFile::exists(k.file));
  }
}

}  // namespace
