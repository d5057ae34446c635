// kwz print table: the same table printout as a PDF file without windows,
// for scheduled reports; its range options and its refusals.
#include <QFileInfo>
#include <QProcess>

#include "tests/reports/tableprintfixture.h"

namespace {

class KwzPrintTableTest : public report_testing::TablePrintTest {
 protected:
  struct Run {
    int status = -1;
    QString err;
  };
  // "table" is prepended before "print", so the command line starts "print table".
  Run kwz(QStringList args) {
    const QString program = testing_support::binary(QStringLiteral("cli/kwz"));
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << "kwz is built with the project";
    args.prepend(QStringLiteral("table"));
    args.prepend(QStringLiteral("print"));
    args << QStringLiteral("--data") << dataDir();
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
  }
  // Collects, in order of appearance, every "2024-03-01 hh:mm:ss" moment in the PDF text, so the
  // list shows which samples were printed.
  QStringList printed(const QString& pdf) const {
    QStringList out;
    static const QRegularExpression moment(QStringLiteral("2024-03-01 \\d\\d:\\d\\d:\\d\\d"));
    for (auto it = moment.globalMatch(report_testing::pdfText(pdf)); it.hasNext();) out.append(it.next().captured());
    return out;
  }
};

TEST_F(KwzPrintTableTest, RangesAndRefusals) {
  const int c = addController(QStringLiteral("Wędzarnia 1"));
  const qint64 running = addProcess(c, at(2024, 3, 1, 8, 0));  // no end
  // Five samples one minute apart.
  addSamples(running, at(2024, 3, 1, 8, 0), 5);                // 08:00 .. 08:04
  // A process with no samples at all, for the "nie ma próbek" refusal.
  const qint64 empty = addProcess(c, at(2024, 3, 1, 9, 0));
  useSettings(QStringLiteral("Proces zażółcony"), QStringLiteral("Koniec"));
  const QString lp = QString::number(running);
  const QStringList all{"2024-03-01 08:00:00", "2024-03-01 08:01:00", "2024-03-01 08:02:00", "2024-03-01 08:03:00",
                        "2024-03-01 08:04:00"};
  struct Case {
    const char* what;
    QStringList args;
    int status;
    QStringList samples;  // printed, for status 0
    const char* error;    // in the error output otherwise
  };
  // Traced: from 08:01 to 08:03:00 gives all.mid(1, 3) = 08:01, 08:02, 08:03, so both ends are
  // included. A moment given without seconds is accepted. from 08:03 gives 08:03 and 08:04. to
  // 08:00:00 gives only 08:00.
  const Case cases[] = {
      {"whole process by default", {"--process", lp}, 0, all, ""},
      {"both ends included",
       {"--process", lp, "--from", "2024-03-01 08:01", "--to", "2024-03-01 08:03:00"},
       0,
       all.mid(1, 3),
       ""},
      {"from alone runs to the last sample", {"--process", lp, "--from", "2024-03-01 08:03"}, 0, all.mid(3), ""},
      {"to alone starts at the start", {"--process", lp, "--to", "2024-03-01 08:00:00"}, 0, all.mid(0, 1), ""},
      {"inverted range",
       {"--process", lp, "--from", "2024-03-01 08:03", "--to", "2024-03-01 08:01"},
       2,
       {},
       "Błędnie ustawiony zakres czasu"},
      {"not a moment", {"--process", lp, "--from", "08:03"}, 2, {}, "nie jest chwilą"},
      {"no such process", {"--process", "999"}, 1, {}, "Brak procesu nr 999"},
      {"no samples", {"--process", QString::number(empty)}, 1, {}, "nie ma próbek"},
      {"no settings of that name", {"--process", lp, "--settings", "inne"}, 1, {}, "Brak ustawienia wykresu"},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case gets its own file, so a refusal is judged on a file no other case could have
    // written.
    const QString pdf = dir_.path(QStringLiteral("wydruk%1.pdf").arg(++n));
    const Run r = kwz(k.args + QStringList{QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.status, k.status) << r.err.toStdString();
    if (k.status == 0) {
      EXPECT_EQ(printed(pdf), k.samples);
      EXPECT_TRUE(report_testing::pdfText(pdf).contains(QStringLiteral("Proces zażółcony")));
    } else {
      EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.error))) << r.err.toStdString();
      EXPECT_FALSE(QFileInfo::exists(pdf));
    }
  }
}

}  // namespace
