#pragma once

// What the table printout's tests share: a data module with a process and
// its samples, a chart settings row, and the text and word positions of a
// PDF read back with pdftotext.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <vector>

#include "store/engine/sqlvalue.h"
#include "tests/support/pdftext.h"
#include "tests/store/storefixture.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace report_testing {

using testing_support::pdfText;

struct Word {
  int page = 0;
  double top = 0, bottom = 0, left = 0;
  QString text;
};

// Every word with its page and position (points from the page's top).
inline std::vector<Word> pdfWords(const QString& pdf) {
  std::vector<Word> words;
  int page = 0;
  for (const testing_support::PdfPageWords& p : testing_support::pdfWords(pdf)) {
    ++page;
    for (const testing_support::PdfWord& w : p.words) words.push_back({page, w.yMin, w.yMax, w.xMin, w.text});
  }
  return words;
}

inline const Word* firstWord(const std::vector<Word>& words, const QString& text, int page = 1) {
  for (const Word& w : words)
    if (w.page == page && w.text == text) return &w;
  return nullptr;
}

class TablePrintTest : public store_testing::ModuleTest {
 protected:
  TablePrintTest() { open(); }

  struct Sample {
    DateTime at;
    double chamber = 70, core = 60;
    int humidity = 50;
    int setHumidity = 80;
  };
  void addSample(qint64 process, const Sample& s) {
    dm().database().exec(
        QStringLiteral("INSERT INTO pro_data (Lp_main, DataGodz, NrCyklu, NrFazy, CzasCyklu, TempKomory, "
                       "TempBatonu, Wilgotn, ZadTempKomory, ZadTempBatonu, ZadWilgotn, ZadCzasCyklu, AlarmStatus, "
                       "Temp_Smoke) VALUES (?, ?, 2, 3, '00:05:00.000', ?, ?, ?, 80, 72, ?, '01:30:00.000', 0, 0)"),
        {process, store::sqlvalue::timestampText(s.at), s.chamber, s.core, s.humidity, s.setHumidity});
  }
  // Samples a minute apart from `start`.
  void addSamples(qint64 process, DateTime start, int count) {
    for (int i = 0; i < count; ++i) addSample(process, {start.addMs(i * 60'000LL)});
  }

  // A chart settings row, current in its table.
  void useSettings(const QString& header, const QString& footer, int headerSize = 12) {
    store::Dataset& t = *dm().Tab_UstawWykres;
    if (!t.active()) t.open();
    t.append();
    t.setValue(QStringLiteral("Nazwa"), QStringLiteral("druk %1").arg(++settingsRows_));
    t.setValue(QStringLiteral("Naglowek"), header);
    t.setValue(QStringLiteral("NaglowekFont"), QStringLiteral("Arial"));
    t.setValue(QStringLiteral("NaglowekSize"), headerSize);
    t.setValue(QStringLiteral("Stopka"), footer);
    t.setValue(QStringLiteral("StopkaFont"), QStringLiteral("Times New Roman"));
    t.setValue(QStringLiteral("StopkaSize"), 10);
    t.post();
  }

  void addVariable(const QString& name, const QString& table, const QString& field) {
    dm().database().exec(QStringLiteral("INSERT INTO rap_var (Nazwa, Tabela, Pole, TypMemo) VALUES (?, ?, ?, 0)"),
                         {name, table, field});
  }

  // The process current in the process table, as the list leaves it.
  void makeCurrent(qint64 process) {
    dm().Tab_procmain->refresh();
    ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {process}));
  }

  int settingsRows_ = 0;
};

}  // namespace report_testing
