/*
 * Checks the chart-settings window against the Setchart table: the checks made before a row is
 * posted, which colour controls exist, the close question that stores an edit and remembers the
 * row in the session, the automatic axis toggle, the marker symbol font and the font dialog's
 * families. SetChartTest opens the module, hands it to the session through which the window
 * reaches it, and empties Setchart before each test, so rows come only from addRow. Cases inside
 * one test restore the table themselves before the next case.
 */
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>

#include "processes/tfsetchart.h"
#include "processes/tfsetchart_markers.h"
#include "shell/session.h"
#include "tests/store/storefixture.h"

namespace {

using processes::TFsetChart;
using store::Dataset;
using Answer = Dialogs::Answer;

class SetChartTest : public store_testing::ModuleTest {
 protected:
  void SetUp() override {
    open();
    // The window reaches the data module through the session, so this must be set before any
    // window is built.
    session_.dataModule = &dm();
    Dataset& t = *dm().Tab_UstawWykres;
    if (!t.active()) t.open();
    // Deleted with SQL and then refreshed, since the dataset would otherwise keep its cached rows.
    dm().database().exec(QStringLiteral("DELETE FROM Setchart"));
    t.refresh();
  }
  // Only the name is set; every other column takes the new-row defaults.
  void addRow(const QString& name) {
    Dataset& t = *dm().Tab_UstawWykres;
    t.insert();
    t.setValue(QStringLiteral("Nazwa"), name);
    t.post();
  }
  shell::Session session_;
};

// The name is checked before the time format, so with both empty only the name warning appears; a
// refused post leaves the row in Insert, and a repeated name is refused with its own warning.
TEST_F(SetChartTest, EmptyNameOrTimeFormatIsRefusedWithItsWarning) {
  struct Case {
    const char* what;
    const char* name;
    int timeFormat;  // -1: cleared
    QStringList warnings;
    bool stored;
  };
  const Case cases[] = {
      {"no name", "", 5, {"Pozycja \"Nazwa ustawienia\" musi być wypełniona"}, false},
      {"no time format", "Wędzenie", -1, {"Pozycja \"format wyświetlania czasu\" musi być wypełniona"}, false},
      {"both empty: the name first", "", -1, {"Pozycja \"Nazwa ustawienia\" musi być wypełniona"}, false},
      {"both set", "Wędzenie", 6, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFsetChart w(session_);
    Dataset& t = w.table();
    t.insert();  // as the navigator's "+" does: the defaults of a new row
    // A new row starts with this default time format.
    EXPECT_EQ(t.text(QStringLiteral("FormatCzasu")), QStringLiteral("hh:nn"));
    w.showRow();
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("DBEdit_Nazwa"));
    ASSERT_TRUE(name);
    name->setText(QString::fromUtf8(c.name));
    // Emitted by hand so the window copies the typed name into the row.
    emit name->textEdited(name->text());
    if (c.timeFormat < 0)
      t.setValue(QStringLiteral("FormatCzasu"), QString());
    else
      w.chooseTimeFormat(c.timeFormat);
    dialogs_.clear();
    // postRow returns true only when the row was stored.
    EXPECT_EQ(w.postRow(), c.stored);
    EXPECT_EQ(dialogs_.texts(), c.warnings);
    EXPECT_EQ(t.state() == Dataset::State::Insert, !c.stored);
    if (c.stored) {
      // Choice 6 stores the format with seconds.
      EXPECT_EQ(t.text(QStringLiteral("FormatCzasu")), QStringLiteral("hh:nn:ss"));
    }
    t.cancel();
    // Rows are deleted after each case so every case starts on an empty table.
    dm().database().exec(QStringLiteral("DELETE FROM Setchart"));
    t.refresh();
  }
  // After the cases, posting a second row named A is refused.
  addRow(QStringLiteral("A"));
  TFsetChart w(session_);
  w.table().insert();
  w.table().setValue(QStringLiteral("Nazwa"), QStringLiteral("A"));
  dialogs_.clear();
  EXPECT_FALSE(w.postRow());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Nazwy nie mogą się powtarzać! ")});
}

// Only what the chart draws can be chosen: the set values are drawn dotted
// in their measured values' colours, so they have a check box each and no
// colour box that would edit a column the chart never reads.
TEST_F(SetChartTest, TheSetValuesHaveNoColourOfTheirOwnToChoose) {
  addRow(QStringLiteral("Jasny"));
  TFsetChart w(session_);
  for (const char* measured : {"KolorTempBatonu", "KolorTempKomory", "KolorWilgotnosci"})
    EXPECT_NE(w.findChild<QPushButton*>(QStringLiteral("Kolor_") + QLatin1String(measured)), nullptr) << measured;
  for (const char* set : {"KolorZadBatonu", "KolorZadKomory", "KolorZadWilgotnosci"}) {
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("Kolor_") + QLatin1String(set)), nullptr) << set;
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("Wybierz_") + QLatin1String(set)), nullptr) << set;
  }
  for (const char* shown : {"NaWykZadTBatonu", "NaWykZadTKomory", "NaWykZadWilgotnosc"})
    EXPECT_NE(w.findChild<QCheckBox*>(QStringLiteral("DBCheckBox_") + QLatin1String(shown)), nullptr) << shown;
}

// The colour hook returns a fixed colour, so the click edits the row; Yes on the close question
// stores it and No discards it, both closing and remembering the row's name, while Cancel keeps
// the window open and remembers nothing.
TEST_F(SetChartTest, ColourChoiceEditsTheRowAndClosingAsksThenRemembersTheRow) {
  addRow(QStringLiteral("Jasny"));
  addRow(QStringLiteral("Ciemny"));
  struct Case {
    const char* what;
    Answer answer;
    bool closes;
    const char* storedColour;  // the background colour read back from the table
  };
  const Case cases[] = {
      {"saved", Answer::Yes, true, "16744448"},  // RGB 0,128,255 as BGR
      {"not saved", Answer::No, true, "12632256"},
      {"kept open", Answer::Cancel, false, "12632256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session_.state.chartSettingsName.clear();
    TFsetChart w(session_);
    // Jasny is located because it is not the first row.
    ASSERT_TRUE(w.table().locate({QStringLiteral("Nazwa")}, {QStringLiteral("Jasny")}));
    w.showRow();
    w.chooseColour = [](const QColor&) { return std::optional<QColor>(QColor(0, 128, 255)); };
    w.findChild<QPushButton*>(QStringLiteral("Kolor_KolorTla"))->click();
    EXPECT_EQ(w.table().state(), Dataset::State::Edit);
    dialogs_.clear();
    dialogs_.script({c.answer});
    EXPECT_EQ(w.confirmClose(), c.closes);
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Czy chcesz zapisać zmiany ?")});
    EXPECT_EQ(session_.state.chartSettingsName, c.closes ? QStringLiteral("Jasny") : QString());
    // Cancel leaves the edit pending; it is dropped so the query reads only what was stored.
    if (!c.closes) w.table().cancel();
    EXPECT_EQ(dm().database()
                  .scalar(QStringLiteral("SELECT KolorTla FROM Setchart WHERE Nazwa = ?"), {QStringLiteral("Jasny")})
                  .toString(),
              QString::fromLatin1(c.storedColour));
    // Restores the colour so the next case starts from the same stored value.
    dm().database().exec(QStringLiteral("UPDATE Setchart SET KolorTla = '12632256'"));
    w.table().refresh();
  }
}

// Ticking the automatic box hides the minimum edit and unticking shows it again with its stored
// 10; the 64 marker codes must be distinct and each must map to a different symbol that the
// shipped font can draw.
TEST_F(SetChartTest, AutomaticAxisHidesItsValuesAndMarkersAreDrawnInTheShippedFont) {
  addRow(QStringLiteral("Oś"));
  TFsetChart w(session_);
  w.show();
  auto* automat = w.findChild<QCheckBox*>(QStringLiteral("DBCheckBox_OsLewaAutomat"));
  auto* minimum = w.findChild<QLineEdit*>(QStringLiteral("DBEdit_OsLewaMinimum"));
  ASSERT_TRUE(automat && minimum);
  EXPECT_FALSE(automat->isChecked());  // a new row scales the left axis by hand
  EXPECT_TRUE(minimum->isVisibleTo(&w));
  automat->click();
  EXPECT_FALSE(minimum->isVisibleTo(&w));
  automat->click();
  EXPECT_TRUE(minimum->isVisibleTo(&w));
  EXPECT_EQ(minimum->text(), QStringLiteral("10"));

  const QStringList codes = processes::markers::storedCodes();
  EXPECT_EQ(codes.size(), 64);
  // A set of the same size proves that no code repeats.
  EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 64);
  EXPECT_TRUE(codes.contains(QStringLiteral("n")) && codes.contains(QStringLiteral("o")));
  const QRawFont font = QRawFont::fromFont(QFont(QString::fromLatin1(processes::markers::kFontFamily)));
  // Asserted first, since with a fallback family supportsCharacter would test the wrong font.
  ASSERT_EQ(font.familyName(), QString::fromLatin1(processes::markers::kFontFamily));
  for (const QString& code : codes) {
    const QString symbol = processes::markers::symbolOf(code);
    EXPECT_NE(symbol, code);
    EXPECT_TRUE(font.supportsCharacter(symbol.at(0))) << symbol.toStdString();
  }
}

}  // namespace

namespace {

// The font choice offers the families a Linux station has (TrueType and
// OpenType, all scalable), read from the dialog it really shows.
TEST_F(SetChartTest, TheFontChoiceOffersTheStationsScalableFamilies) {
  // Every scalable family known to the font database must appear in the family list of the dialog
  // the window builds.
  QStringList scalable;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isSmoothlyScalable(family)) scalable.append(family);
  ASSERT_FALSE(scalable.isEmpty()) << "the station has no scalable fonts to offer";

  // fontDialog returns the dialog without running it, so its lists can be read directly.
  const std::unique_ptr<QFontDialog> dialog = processes::TFsetChart::fontDialog(QFont(), nullptr);
  const QList<QListView*> lists = dialog->findChildren<QListView*>();
  ASSERT_FALSE(lists.isEmpty());
  QStringList offered;  // the family list comes first
  const QAbstractItemModel* families = lists.first()->model();
  for (int r = 0; r < families->rowCount(); ++r) offered.append(families->index(r, 0).data().toString());
  EXPECT_FALSE(offered.isEmpty());
  for (const QString& family : scalable) EXPECT_TRUE(offered.contains(family)) << family.toStdString();
}

}  // namespace
