/*
 * Checks that ReportTextExpansion replaces each <NAME> placeholder in report text with a field
 * value or with nothing. The first two tests build it from a fixed variable table and fixed
 * lambdas and strings. The module test builds it with forCurrentProcess from the store's current
 * process row and the rap_var table. A memo variable spreads over several lines, so expandLine
 * returns a list of lines.
 */
#include "reports/reporttext.h"

#include <QTextDocument>

#include "store/engine/dataset.h"
#include "tests/store/storefixture.h"

namespace {

using reports::ReportTextExpansion;
using reports::ReportVariable;

// Values the expansion asks for, by field, so a case shows which row a
// placeholder was read from.
ReportTextExpansion::Source fixedSource() {
  ReportTextExpansion::Source s;
  // Each lambda answers one field and gives an empty string for any other, so a placeholder read
  // from the wrong row prints nothing.
  s.process = [](const QString& f) { return f == QLatin1String("Lp") ? QStringLiteral("17") : QString(); };
  s.controller = [](const QString& f) {
    return f == QLatin1String("NazwaSterow") ? QStringLiteral("Komora 2") : QString();
  };
  s.lastSample = [](const QString& f) { return f == QLatin1String("TempKomory") ? QStringLiteral("71.5") : QString(); };
  s.processName = QStringLiteral("Szynka gotowana");
  // The trailing CRLF must not add an empty line to the memo's output.
  s.notes = QStringLiteral("pierwsza\r\ndruga\r\n");
  return s;
}

// Placeholders match whatever their case (<nr>). An unknown name (<BRAK>) or a field the source
// does not answer (<OBCE>) expands to nothing.
TEST(ReportTextExpansionTest, PlaceholdersTakeTheirRowsValueOrVanish) {
  const QHash<QString, ReportVariable> vars{
      {QStringLiteral("NR"), {QStringLiteral("PRO_MAIN.DB"), QStringLiteral("Lp"), false}},
      {QStringLiteral("KOMORA"), {QStringLiteral("LOGGER.DB"), QStringLiteral("NazwaSterow"), false}},
      {QStringLiteral("NAZWA_PROCESU"), {QStringLiteral("PRO_NAME.DB"), QStringLiteral("Nazwaprocesu"), false}},
      {QStringLiteral("INNA_NAZWA"), {QStringLiteral("PRO_NAME.DB"), QStringLiteral("Nazwaprocesu"), false}},
      {QStringLiteral("TK"), {QStringLiteral("PRO_DATA.DB"), QStringLiteral("TempKomory"), false}},
      {QStringLiteral("UWAGI"), {QStringLiteral("PRO_MAIN.DB"), QStringLiteral("Uwagi"), true}},
      {QStringLiteral("OBCE"), {QStringLiteral("PRO_MAIN.DB"), QStringLiteral("NieMaTakiego"), false}},
  };
  const ReportTextExpansion x(vars, fixedSource());
  struct Case {
    const char* line;
    QStringList expected;
  };
  // INNA_NAZWA names the same table and field as NAZWA_PROCESU, yet the case expects only
  // NAZWA_PROCESU to take processName. The UWAGI case shows a memo splitting the line: the text
  // before it, each note line, then the text after it.
  const Case cases[] = {
      {"Proces <nr> w <KOMORA>", {"Proces 17 w Komora 2"}},
      {"A<BRAK>B<nr>", {"AB17"}},
      {"<NAZWA_PROCESU>|<INNA_NAZWA>", {"Szynka gotowana|"}},
      {"T=<TK>, <OBCE>.", {"T=71.5, ."}},
      {"Uwagi: <UWAGI> koniec", {"Uwagi: ", "pierwsza", "druga", " koniec"}},
      // A "<" without its ">" is plain text.
      {"a < b <NR", {"a < b <NR"}},
      // The first "<" opens the placeholder: "<NR" is no variable.
      {"<<NR>>", {">"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(x.expandLine(QString::fromUtf8(c.line)), c.expected);
  }
  // expand splits at CRLF. A line holding only an unknown placeholder stays as an empty entry, and
  // the final CRLF adds none.
  EXPECT_EQ(x.expand(QStringLiteral("<NR>\r\n<brak>\r\nx<KOMORA>\r\n")),
            (QStringList{QStringLiteral("17"), QString(), QStringLiteral("xKomora 2")}));
  // HTML input is reduced to plain text first, so the escaped &lt;NR&gt; becomes a placeholder and
  // the tags vanish.
  EXPECT_EQ(x.expand(QStringLiteral("<p>Nr <b>&lt;NR&gt;</b></p>")), QStringList{QStringLiteral("Nr 17")});
}

// Notes written with formatting are stored as the editor's HTML: the memo
// placeholder prints their text with its line breaks, not the tags.
TEST(ReportTextExpansionTest, FormattedNotesPrintTheirTextWithItsLineBreaks) {
  QTextDocument written;
  written.setHtml(QStringLiteral("<p><b>Partia</b> 12</p><p>Wędzenie &amp; parzenie<br>bez uwag</p>"));
  ReportTextExpansion::Source source = fixedSource();
  // The notes hold the whole HTML document QTextDocument writes back, not the short markup set on
  // it.
  source.notes = written.toHtml();
  const ReportTextExpansion x(
      {{QStringLiteral("UWAGI"), {QStringLiteral("PRO_MAIN.DB"), QStringLiteral("Uwagi"), true}}}, source);
  // Each paragraph and the <br> give their own line, and &amp; comes out as &. The empty text
  // after the placeholder still ends the list as an empty string.
  EXPECT_EQ(x.expandLine(QStringLiteral("Uwagi: <UWAGI>")),
            (QStringList{QStringLiteral("Uwagi: "), QStringLiteral("Partia 12"), QStringLiteral("Wędzenie & parzenie"),
                         QStringLiteral("bez uwag"), QString()}));
}

// Lets the module test use the store fixture's open, addController, addProcess and at.
class ReportTextModuleTest : public store_testing::ModuleTest {};

TEST_F(ReportTextModuleTest, CurrentProcessControllerAndLastSampleAreRead) {
  open();
  const int c = addController(QStringLiteral("Wędzarnia 1"), QStringLiteral("TYP: PVX5300"));
  const qint64 p = addProcess(c, at(2024, 2, 3, 8, 15), QStringLiteral("00001234"), 7);
  auto& samples = *dm().Tab_procdata;
  // Two samples a minute apart; the later one, 61.5, is the value TEMP_KOMORY must print.
  for (int i = 0; i < 2; ++i) {
    samples.append();
    samples.setValue(QStringLiteral("Lp_main"), p);
    samples.setDateTime(QStringLiteral("DataGodz"), at(2024, 2, 3, 8, 16 + i));
    samples.setValue(QStringLiteral("TempKomory"), 60.5 + i);
    samples.post();
  }
  // A field name in rap_var is a name to look up, never a piece of SQL.
  dm().database().exec(QStringLiteral("INSERT INTO rap_var (Nazwa, Tabela, Pole, TypMemo) VALUES (?, ?, ?, 0)"),
                       {QStringLiteral("ZLE"), QStringLiteral("PRO_MAIN.DB"),
                        QStringLiteral("Lp\" FROM pro_main; DELETE FROM pro_main; --")});
  // refresh picks up the process added through the fixture, and locate makes it current, which
  // forCurrentProcess reads.
  dm().Tab_procmain->refresh();
  ASSERT_TRUE(dm().Tab_procmain->locate({QStringLiteral("Lp")}, {p}));

  const ReportTextExpansion x = ReportTextExpansion::forCurrentProcess(dm());
  // Every value is one added above. ZLE's malformed field name expands to nothing.
  EXPECT_EQ(x.expandLine(QStringLiteral("<NR_PROCESU>;<PROGRAM>;<ID_WYROBU>;<NAZWA_STEROWNIKA>;<TEMP_KOMORY>;<ZLE>;")),
            QStringList{QStringLiteral("%1;7;00001234;Wędzarnia 1;61.5;;").arg(p)});
  // The process start prints as yyyy-MM-dd HH:mm:ss.
  EXPECT_EQ(x.expandLine(QStringLiteral("<START>")), QStringList{QStringLiteral("2024-02-03 08:15:00")});
  // pro_main still has its one row, so the field name from ZLE was never run as SQL.
  EXPECT_EQ(dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main")).toInt(), 1);
}

}  // namespace
