// The diagnostics window: the change log with its event texts, chosen by
// the bound code, and the table counts of its hidden Info button.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStandardItemModel>
#include <memory>

#include "common/clock.h"
#include "common/dialogs.h"
#include "shell/tfrmdiags.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"
#include "store/module/datamodule1.h"
#include "tests/store/storefixture.h"

namespace {

// Fixture whose constructor opens the data module, so every test starts with the database open and
// its ev_prog table ready for rows.
class DiagsTest : public store_testing::ModuleTest {
 protected:
  DiagsTest() { open(); }

  // Adds one ev_prog row at 08:minute on 2024-02-01 with status 0; minute 1 shows as "2024-02-01
  // 08:01:00" in the model, so each row's minute names it in the expected strings.
  void logEntry(int minute, int code, int who) {
    db().exec(QStringLiteral("INSERT INTO \"ev_prog\" (\"dt\", \"ev\", \"st\", \"Kto\") VALUES (?, ?, 0, ?)"),
              {store::sqlvalue::timestampText(DateTime::fromParts(2024, 2, 1, 8, minute).value()), code, who});
  }
  store::Database& db() { return dm_->database(); }

  // Flattens the model into one string per row, cells joined by '|', so a code without a text
  // gives an empty second cell, as in "…08:03:00||0|0".
  static QStringList rows(const QStandardItemModel& m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m.columnCount(); ++c) cells << m.item(r, c)->text();
      out << cells.join(QLatin1Char('|'));
    }
    return out;
  }
};

TEST_F(DiagsTest, ShowsTheEntriesOfTheBoundCodeAndThoseAboveItPlus999WithTheirTexts) {
  logEntry(1, 1099, 7);
  logEntry(2, 1050, 0);
  logEntry(3, 1500, 0);  // a code without a text keeps its row
  logEntry(4, 5001, 3);
  logEntry(5, 12, 0);
  const QString e1099 = QStringLiteral("2024-02-01 08:01:00|Zapis ustawień sterownika|0|7");
  const QString e1050 = QStringLiteral("2024-02-01 08:02:00|Zapis ustawień wykresu i wydruku|0|0");
  const QString e1500 = QStringLiteral("2024-02-01 08:03:00||0|0");
  const QString e5001 = QStringLiteral("2024-02-01 08:04:00|Import rejestracji z wybranego pliku zrzutu|0|3");
  const QString e12 = QStringLiteral("2024-02-01 08:05:00||0|0");

  // Built on the database alone; the constructor fills the model before any load() call.
  shell::TFrmDiags w(db());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Diagnostyka"));
  QStringList headers;
  for (int c = 0; c < w.model()->columnCount(); ++c) headers << w.model()->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers, (QStringList{"Data", "Opis czynności", "Status", "Dodatkowa informacja"}));
  EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("bt_Zamknij"))->text(), QStringLiteral("&Zamknij"));
  EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("bt_Info"))->isHidden());
  EXPECT_EQ(rows(*w.model()), (QStringList{e1099, e1050, e1500, e5001}));  // the whole log at first

  // Each case binds a code with load(); the rows kept are that code itself and the codes above it
  // plus 999, in the order they were logged.
  const struct {
    int what;
    QStringList expected;
  } cases[] = {
      {12, {e1099, e1050, e1500, e5001, e12}},  // 12 itself, and everything above 1011
      {1050, {e1050, e5001}},                   // 1050, and above 2049
      {99, {e1099, e1500, e5001}},              // above 1098
      {100, {e1500, e5001}},                    // above 1099 (1099 itself is not)
      {5001, {e5001}},
      {6000, {}},
  };
  for (const auto& c : cases) {
    // Each load() replaces the model's rows, so every case is checked on its own and not on what
    // the case before it left.
    w.load(c.what);
    EXPECT_EQ(rows(*w.model()), c.expected) << c.what;
  }
}

// Two process rows and five sample rows go in, so the counts of the Info text can be told apart.
TEST_F(DiagsTest, InfoCountsProcessesAndSamples) {
  for (int i = 0; i < 2; ++i) db().exec(QStringLiteral("INSERT INTO \"pro_main\" (\"Id_sterownika\") VALUES (1)"));
  for (int i = 0; i < 5; ++i) db().exec(QStringLiteral("INSERT INTO \"pro_data\" (\"Lp_main\") VALUES (1)"));
  shell::TFrmDiags w(db());
  // Lines end in "\r\n" and the labels are padded so both "=" signs line up.
  const QString expected = QStringLiteral("Liczba procesów = 2\r\nLiczba próbek   = 5\r\n");
  EXPECT_EQ(w.infoText(), expected);
  // click() reaches the handler although the button is hidden, and the dialog shows the same text
  // infoText() returns.
  w.findChild<QPushButton*>(QStringLiteral("bt_Info"))->click();
  EXPECT_EQ(dialogs_.texts(), QStringList{expected});
}

}  // namespace
