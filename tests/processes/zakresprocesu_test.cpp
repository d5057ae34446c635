// The print-range dialog offscreen: its texts, the two choices, the default
// end of a process without one, the refusal of an inverted range and the
// outcome it hands to the printout.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "common/dialogs.h"
#include "processes/tform_zakresprocesu.h"

// Moments in failure messages as the program writes them.
void PrintTo(const DateTime& t, std::ostream* os) { *os << t.dateTimeText().toStdString() << "." << t.millisecond(); }

namespace {

using processes::TForm_ZakresProcesu;

// Every moment in these tests falls on the same fixed day, so cases differ only in time of day;
// value() takes the moment out of what fromParts returns, and all parts passed here are in range.
DateTime at(int h, int mi, int s = 0, int ms = 0) { return DateTime::fromParts(2024, 3, 1, h, mi, s, ms).value(); }

class RangeDialogTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so use_ is given dialogs_ before dialog_ is
  // constructed, and dialog_ is destroyed first; moving dialog_ above use_ would build the dialog
  // before use_ exists.
  RangeDialogTest() : use_(&dialogs_) {}
  template <typename T>
  T* child(const char* name) {
    // A missing child is reported with its object name, but the null pointer is still returned, so
    // the caller's call through it would crash the run.
    T* w = dialog_.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  ScriptedDialogs dialogs_;
  ScopedDialogs use_;
  TForm_ZakresProcesu dialog_;
};

// Texts are checked before load; visibility is checked only after show(), because widgets of a
// window that was never shown are not visible whatever their own state.
TEST_F(RangeDialogTest, TextsChoicesAndFieldsShownOnlyForAStretch) {
  EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("Ustawienia drukowania"));
  QStringList labels;
  for (auto* l : dialog_.findChildren<QLabel*>()) labels.append(l->text());
  for (const char* t : {"Wybierz zakres wydruku wybranego procesu:", "Zakres od", "Zakres do"})
    EXPECT_TRUE(labels.contains(QString::fromUtf8(t))) << t;
  EXPECT_EQ(child<QPushButton>("Button_Drukuj")->text(), QStringLiteral("Drukuj"));
  EXPECT_EQ(child<QPushButton>("Button_Anuluj")->text(), QStringLiteral("Anuluj"));
  EXPECT_EQ(child<QRadioButton>("RadioButton_Calosc")->text(), QStringLiteral("wydruk całego procesu"));
  EXPECT_EQ(child<QRadioButton>("RadioButton_Fragment")->text(), QStringLiteral("wybrany fragment"));

  // The third argument is the last sample, used only when the process has no end (see the next
  // test).
  dialog_.load(at(8, 0), at(10, 0), at(9, 59));
  dialog_.show();
  EXPECT_FALSE(child<QPushButton>("Button_Pomoc")->isVisible());
  EXPECT_TRUE(child<QRadioButton>("RadioButton_Calosc")->isChecked()) << "the whole process by default";
  EXPECT_FALSE(child<QDateEdit>("DateEdit_Od")->isVisible());
  // Choosing a stretch makes the four date and time fields visible; choosing the whole process
  // again hides them.
  child<QRadioButton>("RadioButton_Fragment")->click();
  EXPECT_TRUE(dialog_.fragmentChosen());
  for (const char* name : {"DateEdit_Od", "DateEdit_Do"}) EXPECT_TRUE(child<QDateEdit>(name)->isVisible()) << name;
  for (const char* name : {"TimeEdit_Od", "TimeEdit_Do"}) EXPECT_TRUE(child<QTimeEdit>(name)->isVisible()) << name;
  child<QRadioButton>("RadioButton_Calosc")->click();
  EXPECT_FALSE(child<QTimeEdit>("TimeEdit_Do")->isVisible());

  // Loading another process goes back to the whole process.
  dialog_.chooseFragment(true);
  // The dialog is left on a stretch on purpose, so the check below shows that load itself resets
  // the choice.
  dialog_.load(at(8, 0), at(10, 0), std::nullopt);
  EXPECT_FALSE(dialog_.fragmentChosen());
}

TEST_F(RangeDialogTest, DefaultEndOfAProcessWithoutOneIsItsLastSample) {
  struct Case {
    const char* what;
    std::optional<DateTime> end, lastSample;
    DateTime expected;
  };
  // The end of a process wins over its last sample. A zero DateTime counts the same as no end.
  // With neither an end nor a sample, the shown end falls back to the start, 08:00, so the range
  // is empty but not inverted.
  const Case cases[] = {
      {"ended process: its end", at(10, 0), at(9, 58), at(10, 0)},
      {"no end: the last sample", std::nullopt, at(11, 7, 30), at(11, 7, 30)},
      {"end stored as zero: the last sample", DateTime(), at(11, 7, 30), at(11, 7, 30)},
      {"no end, no samples: the start", std::nullopt, std::nullopt, at(8, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog_.load(at(8, 0), c.end, c.lastSample);
    EXPECT_EQ(dialog_.fromShown(), at(8, 0));
    EXPECT_EQ(dialog_.toShown(), c.expected);
    // Confirmed unchanged as a stretch, the range reaches the last sample.
    dialog_.chooseFragment(true);
    // confirm() succeeds on the values shown by load, so range().to is the shown end, not the raw
    // end argument.
    ASSERT_TRUE(dialog_.confirm());
    EXPECT_EQ(dialog_.range().to, c.expected);
  }
}

TEST_F(RangeDialogTest, InvertedStretchRefusedEqualMomentsAccepted) {
  struct Case {
    const char* what;
    bool fragment;
    DateTime from, to;
    bool accepted;
  };
  // The order check works to the second: 09:00:01 to 09:00:00 is refused, while equal moments
  // pass. With the whole process chosen, the same inverted fields as the second case are accepted
  // because they are not read.
  const Case cases[] = {
      {"inverted by a second", true, at(9, 0, 1), at(9, 0, 0), false},
      {"inverted by a day's time", true, at(12, 0), at(9, 0), false},
      {"equal moments", true, at(9, 30), at(9, 30), true},
      {"ordinary stretch", true, at(9, 0), at(9, 45, 10), true},
      {"whole process ignores the fields", false, at(12, 0), at(9, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Messages and the dialog result are reset each round, so a warning or an Accepted result left
    // by an earlier case can't make this one pass.
    dialogs_.clear();
    dialog_.setResult(QDialog::Rejected);
    // The process runs 08:00 to 13:00; every case then overwrites the shown moments with setShown,
    // so only the cases' own fields are judged.
    dialog_.load(at(8, 0), at(13, 0), std::nullopt);
    dialog_.chooseFragment(c.fragment);
    dialog_.setShown(c.from, c.to);
    child<QPushButton>("Button_Drukuj")->click();
    EXPECT_EQ(dialog_.result() == QDialog::Accepted, c.accepted);
    // A refusal shows exactly one message and an acceptance shows none.
    EXPECT_EQ(dialogs_.texts(),
              c.accepted ? QStringList() : QStringList{QStringLiteral("Błędnie ustawiony zakres czasu")});
    if (!c.accepted) {
      EXPECT_EQ(dialogs_.shown().front().kind, Dialogs::Kind::Warning);
      continue;
    }
    const store::SampleRange r = dialog_.range();
    if (c.fragment) {
      EXPECT_EQ(r.from, c.from);
      EXPECT_EQ(r.to, c.to);
    } else {
      // For the whole process, the range hands the printout zero moments at both ends instead of
      // the process's own start and end.
      EXPECT_TRUE(r.from.isZero() && r.to.isZero()) << "both ends zero for the whole process";
    }
  }
}

}  // namespace
