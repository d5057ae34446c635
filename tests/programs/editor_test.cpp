// The program editor over a real database: the grid, the in-place editors
// and their ranges, which rows become steps, and the closing questions.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "programs/tform_program.h"
#include "tests/programs/programsfixture.h"

using programs::TForm_Program;
using Dialog = Dialogs::Answer;

namespace {

// Type texts as the current controller type holds them; the editor's captions, ranges and step
// names follow them.
const QString kSmoking = QStringLiteral("typ: pvx5300");
const QString kDrying = QStringLiteral("typ: pv900kor");

class EditorTest : public programs_testing::ProgramsTest {
 protected:
  // The editor over a new program of the type, as "Dopisz" opens it.
  TForm_Program& openNew(const QString& type = kSmoking) {
    // The type is set before prepare() because prepare() reads it for the captions and the step
    // name list.
    programs::CurrentControllerType::instance().typeText = type;
    auto& t = *dm().Tab_Programy;
    // append() leaves Tab_Programy in Insert state on a row carrying only the type; the editor
    // fills that row and decides on close whether it is posted.
    t.append();
    t.setValue(QStringLiteral("Typ_sterownika"), type);
    return show();
  }
  // The editor over a stored program, as "Popraw" opens it.
  TForm_Program& openStored(int id, const QString& type = kSmoking) {
    programs::CurrentControllerType::instance().typeText = type;
    // The dataset is moved onto the stored program, so prepare() loads its name and steps.
    dm().Tab_Programy->locate({QStringLiteral("Id")}, {id});
    return show();
  }
  TForm_Program& show() {
    // One editor is reused for every opening, so a second open reuses the same window (the drying
    // test relies on e staying valid).
    if (!editor) editor = std::make_unique<TForm_Program>(dm());
    editor->prepare();
    return *editor;
  }
  QLineEdit* name() { return editor->findChild<QLineEdit*>(QStringLiteral("DBEdit1")); }
  void typeName(const QString& text) {
    name()->setFocus();
    // Selecting everything first makes the insert replace the old name instead of adding to it.
    name()->selectAll();
    name()->insert(text);  // as typed: textEdited follows
  }
  // Types `text` into the cell's editor and leaves it; false when refused.
  bool enter(int row, int column, const QString& text) {
    editor->setCursor(row, column);
    editor->openEditor();
    // Only number columns open a QLineEdit; when the cast fails, enter reports a refusal without
    // typing.
    auto* e = qobject_cast<QLineEdit*>(editor->openedEditor());
    EXPECT_NE(e, nullptr);
    if (!e) return false;
    e->setText(text);
    // Returns false when the value is refused; the editor then stays open with the bad value (see
    // the ranges test).
    return editor->leaveEditor();
  }
  void chooseName(int row, int index) {
    editor->setCursor(row, TForm_Program::StepName);
    editor->openEditor();
    // The index is into stepNames(), where 0 is "< brak >", that is no name.
    editor->chooseStepName(index);
  }
  void fillRow(int row, int name, const QString& h, const QString& m, const QString& tk, const QString& tb,
               const QString& wi) {
    // A negative name index leaves the name cell as it is.
    if (name >= 0) chooseName(row, name);
    enter(row, TForm_Program::Hours, h);
    enter(row, TForm_Program::Minutes, m);
    enter(row, TForm_Program::Chamber, tk);
    enter(row, TForm_Program::Core, tb);
    enter(row, TForm_Program::Humidity, wi);
  }
  // Row `row`: an hour of "OSADZANIE" at 60 °C.
  void fillOsadzanie(int row) {
    fillRow(row, 1, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("60"), QStringLiteral("0"),
            QStringLiteral("0"));
  }
  int programId() { return dm().Tab_Programy->asInt(QStringLiteral("Id")); }
  // Steps are keyed by their row number, not by their position, so gaps between rows stay in the
  // keys.
  store::ProgramSteps stored(int id) { return store::ProgramStore(dm()).steps(id); }

  std::unique_ptr<TForm_Program> editor;
};

}  // namespace

TEST_F(EditorTest, GridIsLaidOutAsTheTechnologistsKnowIt) {
  TForm_Program& e = openNew();
  auto* grid = e.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(e.windowTitle(), QStringLiteral("Program"));
  EXPECT_EQ(grid->rowCount(), 20);
  EXPECT_EQ(grid->columnCount(), 7);
  const QStringList headers{QStringLiteral(" Krok "),        QStringLiteral("  Nazwa kroku "),
                            QStringLiteral(" Godzin"),       QStringLiteral(" Minut"),
                            QStringLiteral(" Temp. Komory"), QStringLiteral(" Temp. Batonu "),
                            QStringLiteral(" Wilgotność ")};
  // The design's widths in pixels; the grid may be wider where a caption needs it.
  const int widths[] = {38, 112, 45, 45, 80, 80, 80};
  const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(e.headerText(c), headers[c]);
    // The design's width, wider where the caption would be cut.
    EXPECT_GE(grid->columnWidth(c), widths[c]);
    EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance(headers[c])) << c;
  }
  // cellText counts rows from 1, like the step numbers, which are right-aligned in four
  // characters.
  EXPECT_EQ(e.cellText(1, 0), QStringLiteral("   1"));
  EXPECT_EQ(e.cellText(20, 0), QStringLiteral("  20"));
  // The cursor starts on the first step's name, not on its number.
  EXPECT_EQ(e.cursorRow(), 1);
  EXPECT_EQ(e.cursorColumn(), TForm_Program::StepName);
  EXPECT_EQ(e.findChild<QPushButton*>(QStringLiteral("Bit_Zamknij"))->text(), QStringLiteral("&Zamknij"));
  EXPECT_EQ(e.stepNames().size(), 25) << "\"< brak >\" and the 24 names of the pvx5300";
  EXPECT_EQ(e.stepNames().first(), QStringLiteral("< brak >"));
}

TEST_F(EditorTest, TheDryingChamberNamesItsLastColumnsAndKeepsTheirRanges) {
  // The drying type offers 20 names and renames the last two columns.
  TForm_Program& e = openNew(kDrying);
  EXPECT_EQ(e.headerText(5), QStringLiteral(" Wilg. Drewna "));
  EXPECT_EQ(e.headerText(6), QStringLiteral(" Wilg. Komory"));
  EXPECT_EQ(e.stepNames().size(), 21) << "20 names offered";
  // 301 is refused against the 0 to 300 range; the message writes the bounds with decimal commas.
  EXPECT_FALSE(enter(1, TForm_Program::Core, QStringLiteral("301")));
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Błędna wartość. Dozwolone wartości od 0,0 do 300,0 [°C]"));
  // The refused editor is still open, so it can be mended and left without reopening.
  static_cast<QLineEdit*>(editor->openedEditor())->setText(QStringLiteral("60"));
  EXPECT_TRUE(editor->leaveEditor());
  EXPECT_FALSE(enter(1, TForm_Program::Humidity, QStringLiteral("99.5")));
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Błędna wartość. Dozwolone wartości od 0,0 do 99,0 [%]"));
  // Closing over a refused value refuses again; mended, the window closes.
  dialogs_.clear();
  // Closing first tries to leave the open editor, so the refused humidity is reported again and
  // the window stays.
  EXPECT_FALSE(editor->requestClose());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Błędna wartość. Dozwolone wartości od 0,0 do 99,0 [%]")});
  static_cast<QLineEdit*>(editor->openedEditor())->setText(QStringLiteral("50"));
  // Back to a smoking chamber: the captions follow the type.
  dialogs_.script({Dialog::No});
  ASSERT_TRUE(editor->requestClose());
  // The same window is prepared again for the smoking type, so the renamed columns go back to
  // their smoking captions.
  openNew(kSmoking);
  EXPECT_EQ(e.headerText(5), QStringLiteral(" Temp. Batonu "));
  EXPECT_EQ(e.headerText(6), QStringLiteral(" Wilgotność "));
}

TEST_F(EditorTest, NumbersOutOfRangeAreRefusedWithTheirMessage) {
  openNew();
  struct Case {
    int column;
    QString typed;
    QString message;
  };
  const QString hours = QStringLiteral("Błędna wartość. Dozwolone wartości od 0 do 99 godzin");
  const QString minutes = QStringLiteral("Błędna wartość. Dozwolone wartości od 0 do 59 minut");
  const QString temperature = QStringLiteral("Błędna wartość. Dozwolone wartości od 0,0 do 300,0 [°C]");
  const QString humidity = QStringLiteral("Błędna wartość. Dozwolone wartości od 0,0 do 99,0 [%]");
  // Empty text is refused in both the hours and core columns. 300.4 is refused even though
  // rounding would give 300, so the range is checked before rounding, and -1 is below 0.
  const Case refused[] = {
      {TForm_Program::Hours, QStringLiteral("100"), hours},
      {TForm_Program::Hours, QString(), hours},
      {TForm_Program::Minutes, QStringLiteral("60"), minutes},
      {TForm_Program::Chamber, QStringLiteral("300.4"), temperature},
      {TForm_Program::Chamber, QStringLiteral("-1"), temperature},
      {TForm_Program::Core, QString(), temperature},
      {TForm_Program::Humidity, QStringLiteral("99.1"), humidity},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.typed.toStdString());
    dialogs_.clear();
    EXPECT_FALSE(enter(3, c.column, c.typed));
    EXPECT_EQ(dialogs_.texts(), QStringList{c.message});
    EXPECT_NE(editor->openedEditor(), nullptr) << "the editor keeps the value to be mended";
    // Each case mends its cell with 0 so the next case starts with no editor open.
    static_cast<QLineEdit*>(editor->openedEditor())->setText(QStringLiteral("0"));
    EXPECT_TRUE(editor->leaveEditor());
  }
  // The upper bounds themselves are accepted: 99 hours, 59 minutes, 99 % humidity.
  EXPECT_TRUE(enter(3, TForm_Program::Hours, QStringLiteral("99")));
  EXPECT_TRUE(enter(3, TForm_Program::Minutes, QStringLiteral("59")));
  EXPECT_TRUE(enter(3, TForm_Program::Humidity, QStringLiteral("99")));
}

// Temperatures are stored and shown as whole degrees. 85.4 rounds down to 85, and "299,6", written
// with a comma, rounds up to 300, which is within range. Cells are right-aligned in three
// characters.
TEST_F(EditorTest, TemperaturesAreRoundedToWholeDegrees) {
  openNew();
  typeName(QStringLiteral("Szynka"));
  ASSERT_TRUE(enter(1, TForm_Program::Chamber, QStringLiteral("85.4")));
  EXPECT_EQ(editor->cellText(1, TForm_Program::Chamber), QStringLiteral(" 85"));
  ASSERT_TRUE(enter(1, TForm_Program::Core, QStringLiteral("299,6")));
  EXPECT_EQ(editor->cellText(1, TForm_Program::Core), QStringLiteral("300"));
  ASSERT_TRUE(enter(1, TForm_Program::Humidity, QStringLiteral("7")));
  EXPECT_EQ(editor->cellText(1, TForm_Program::Humidity), QStringLiteral("  7"));
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(editor->requestClose());
  const auto steps = stored(programId());
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps.at(1).chamber, 85);
  EXPECT_EQ(steps.at(1).core, 300);
  EXPECT_EQ(steps.at(1).humidity, 7);
}

TEST_F(EditorTest, RowsBecomeStepsUnderTheirOwnNumbers) {
  openNew();
  typeName(QStringLiteral("Kiełbasa krakowska"));
  // step() takes hours, minutes, chamber, core and humidity, then the name index, as the check of
  // row 2 below shows.
  fillRow(1, 1, QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("55"), QStringLiteral("0"),
          QStringLiteral("40"));
  fillRow(2, 4, QStringLiteral("1"), QStringLiteral("15"), QStringLiteral("70"), QStringLiteral("45"),
          QStringLiteral("30"));
  fillRow(5, 8, QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("80"), QStringLiteral("72"),
          QStringLiteral("95"));
  chooseName(6, 12);                                    // a name and all numbers 0: a step
  enter(7, TForm_Program::Hours, QStringLiteral("0"));  // only zeros without a name: none
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(editor->requestClose());
  const int id = programId();
  auto steps = stored(id);
  QList<int> numbers;
  // The map gives the row numbers in ascending order, so the gap left by rows 3 and 4 shows
  // directly.
  for (const auto& [n, s] : steps) numbers.append(n);
  EXPECT_EQ(numbers, (QList<int>{1, 2, 5, 6}));
  EXPECT_EQ(steps.at(2), step(1, 15, 70, 45, 30, 4));
  EXPECT_EQ(steps.at(6), step(0, 0, 0, 0, 0, 12));

  // Row 2 emptied later: step 2 goes, step 5 keeps its number.
  openStored(id);
  // Name 8 shows as "PARZENIE 1" and the chamber temperature is padded to three characters.
  EXPECT_EQ(editor->cellText(5, TForm_Program::StepName), QStringLiteral("PARZENIE 1"));
  EXPECT_EQ(editor->cellText(5, TForm_Program::Chamber), QStringLiteral(" 80"));
  // Name 0 together with zeros everywhere turns row 2 back into no step at all.
  chooseName(2, 0);
  for (int c : {TForm_Program::Hours, TForm_Program::Minutes, TForm_Program::Chamber, TForm_Program::Core,
                TForm_Program::Humidity})
    enter(2, c, QStringLiteral("0"));
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(editor->requestClose());
  steps = stored(id);
  EXPECT_FALSE(steps.contains(2));
  EXPECT_EQ(steps.at(5), step(2, 0, 80, 72, 95, 8));
}

TEST_F(EditorTest, AZeroRowWithoutANameDeletesTheStepThatWasThere) {
  // The program is stored with a single step at row 3, so the editor opens it with rows 1 and 2
  // empty.
  const int id = storeProgram(QStringLiteral("Boczek"), kSmoking, {{3, step(1, 0, 60, 0, 0, 0)}});
  openStored(id);
  EXPECT_EQ(editor->cellText(3, TForm_Program::Hours), QStringLiteral("1"));
  // Hours and chamber were the only values other than 0; with both at 0 and no name, the row
  // matches no step and the stored step is deleted.
  enter(3, TForm_Program::Hours, QStringLiteral("0"));
  enter(3, TForm_Program::Chamber, QStringLiteral("0"));
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(editor->requestClose());
  EXPECT_TRUE(stored(id).empty());
}

TEST_F(EditorTest, ChangingOnlyTheNamePostsTheProgramAndLeavesTheSteps) {
  const int id = storeProgram(QStringLiteral("Baleron"), kSmoking, {{1, step(1, 0, 60, 0, 0, 0)}});
  // Rows of ev_prog with code 1081 are counted before and after; a change of name alone must not
  // add any.
  const int stepEvents = count(QStringLiteral("SELECT COUNT(*) FROM \"ev_prog\" WHERE \"ev\" = 1081"));
  openStored(id);
  typeName(QStringLiteral("Baleron wędzony"));
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(editor->requestClose());
  EXPECT_EQ(store::ProgramStore(dm()).programName(id), QStringLiteral("Baleron wędzony"));
  EXPECT_EQ(stored(id).size(), 1u);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"ev_prog\" WHERE \"ev\" = 1081")), stepEvents);
}

TEST_F(EditorTest, ANameBeyondTheTypesListShowsEmptyAndIsStoredAsNone) {
  const int id =
      storeProgram(QStringLiteral("Suszenie"), kDrying, {{1, step(1, 0, 60, 0, 0, 22)}, {2, step(1, 0, 60, 0, 0, 20)}});
  openStored(id, kDrying);
  // A name index beyond the list shows as an empty cell, and saving the program turns it into 0.
  EXPECT_EQ(editor->cellText(1, TForm_Program::StepName), QString());
  EXPECT_EQ(editor->cellText(2, TForm_Program::StepName), QStringLiteral("SEZONOWANIE 2"));
  enter(1, TForm_Program::Minutes, QStringLiteral("5"));
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(editor->requestClose());
  EXPECT_EQ(stored(id).at(1).stepName, 0);
  EXPECT_EQ(stored(id).at(2).stepName, 20);
}

TEST_F(EditorTest, LeavingTheNameListWithoutAChoiceKeepsTheName) {
  // Entry 11 of the list ends in a blank: it is found all the same.
  const int id = storeProgram(QStringLiteral("Chłodzenie"), kSmoking, {{1, step(0, 20, 10, 0, 0, 11)}});
  openStored(id);
  EXPECT_EQ(editor->cellText(1, TForm_Program::StepName), QStringLiteral("SCHŁADZANIE "));
  editor->setCursor(1, TForm_Program::StepName);
  editor->openEditor();
  auto* list = qobject_cast<QComboBox*>(editor->openedEditor());
  ASSERT_NE(list, nullptr);
  // The name column opens the combo box named co_nazwy_cykli, preset to the cell's name with its
  // trailing blank.
  EXPECT_EQ(list->objectName(), QStringLiteral("co_nazwy_cykli"));
  EXPECT_EQ(list->currentText(), QStringLiteral("SCHŁADZANIE "));
  // Leaving without a choice keeps index 11; it is not reset to "< brak >".
  EXPECT_TRUE(editor->leaveEditor());
  EXPECT_EQ(editor->cellText(1, TForm_Program::StepName), QStringLiteral("SCHŁADZANIE "));
  dialogs_.script({Dialog::Yes});
  ASSERT_TRUE(editor->requestClose());
  EXPECT_EQ(stored(id).at(1).stepName, 11);
}

TEST_F(EditorTest, NoAfterANewProgramLeavesNothingBehind) {
  // The program count is taken first, since earlier rows may exist; the steps table is expected to
  // be empty.
  const int programs = count(QStringLiteral("SELECT COUNT(*) FROM \"prg_main\""));
  openNew();
  typeName(QStringLiteral("Próba"));
  fillOsadzanie(1);
  dialogs_.script({Dialog::No});
  ASSERT_TRUE(editor->requestClose());
  // The No answers the save question, which drops the new program, writes no steps, and returns
  // the dataset to Browse.
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Czy zapisać zmiany ?"));
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_main\"")), programs);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_cykl\"")), 0);
  EXPECT_EQ(dm().Tab_Programy->state(), store::Dataset::State::Browse);
}

TEST_F(EditorTest, AnEmptyNameKeepsTheWindowOpen) {
  openNew();
  fillOsadzanie(1);
  dialogs_.script({Dialog::Yes});
  // Even after Yes, an empty name keeps the window open and the row in Insert state, so the user
  // can name it and close again.
  EXPECT_FALSE(editor->requestClose());
  EXPECT_EQ(dialogs_.texts().last(),
            QStringLiteral("Nazwa programu nie może być pusta, uzupełnij i spróbuj ponownie !"));
  EXPECT_EQ(dm().Tab_Programy->state(), store::Dataset::State::Insert);
  typeName(QStringLiteral("Szynka gotowana"));
  dialogs_.script({Dialog::Yes});
  EXPECT_TRUE(editor->requestClose());
  EXPECT_EQ(stored(programId()).size(), 1u);
}

TEST_F(EditorTest, ANameTakenByAProgramOfTheTypeIsRefusedAndNothingOfTheStepsIsWritten) {
  storeProgram(QStringLiteral("Szynka"), kSmoking);
  // The same name under another type does not block saving; names clash only within one type.
  storeProgram(QStringLiteral("Szynka 2"), QStringLiteral("typ: pvx6741"));
  openNew();
  typeName(QStringLiteral("Szynka"));
  fillOsadzanie(1);
  dialogs_.script({Dialog::Yes});
  // The clash is found before any step is written, and the row stays in Insert for a new name.
  EXPECT_FALSE(editor->requestClose());
  EXPECT_EQ(dialogs_.texts().last(), QStringLiteral("Uwaga !\r\nIstnieje już program o takiej nazwie. Zmień nazwę "
                                                    "programu lub nie zapisuj wprowadzonych zmian !"));
  EXPECT_EQ(dm().Tab_Programy->state(), store::Dataset::State::Insert);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_cykl\"")), 0);
  // Another type may have it.
  typeName(QStringLiteral("Szynka 2"));
  dialogs_.script({Dialog::Yes});
  EXPECT_TRUE(editor->requestClose());
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM \"prg_cykl\"")), 1);
}

TEST_F(EditorTest, EnterOpensAnEditorAndTakesItsValueBack) {
  TForm_Program& e = openNew();
  auto* grid = e.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
  e.setCursor(4, TForm_Program::Minutes);
  QKeyEvent enterKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Return sent to the grid opens the editor of the cursor's cell, as openEditor() does.
  QCoreApplication::sendEvent(grid, &enterKey);
  auto* minutes = qobject_cast<QLineEdit*>(e.openedEditor());
  ASSERT_NE(minutes, nullptr);
  EXPECT_EQ(minutes->objectName(), QStringLiteral("ie_min"));
  // An empty cell opens its editor with 0, not with empty text, which the ranges test shows would
  // be refused.
  EXPECT_EQ(minutes->text(), QStringLiteral("0")) << "an empty cell opens as 0";
  minutes->setText(QStringLiteral("45"));
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // Down, pressed in the editor, closes it and commits 45 to the cell, marking the steps as
  // changed.
  QCoreApplication::sendEvent(minutes, &down);
  EXPECT_EQ(e.openedEditor(), nullptr);
  EXPECT_EQ(e.cellText(4, TForm_Program::Minutes), QStringLiteral("45"));
  EXPECT_TRUE(e.stepsChanged());
  // Nothing opens on the step numbers.
  e.setCursor(4, TForm_Program::StepNumber);
  e.openEditor();
  EXPECT_EQ(e.openedEditor(), nullptr);
}
