// kwz print list: the short process list as a PDF file made without a
// window, with the process list's filter options.
#include <QFile>
#include <QProcess>

#include "tests/support/pdftext.h"
#include "tests/store/storefixture.h"

namespace {

// Exit code, standard output and standard error of one kwz run.
struct KwzRun {
  int status = -1;
  QString out, err;
};

class KwzPrintList : public store_testing::ModuleTest {
 protected:
  // Opens the store, so the add helpers can write to it before any kwz run.
  KwzPrintList() { open(); }

  // Every run starts as "print list --data <dir>", with the case's options appended after those.
  KwzRun kwz(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(testing_support::binary(QStringLiteral("cli/kwz")),
            QStringList{QStringLiteral("print"), QStringLiteral("list"), QStringLiteral("--data"), dataDir()} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
  }

  static QString pdfText(const QString& pdf) { return testing_support::pdfText(pdf); }
};

TEST_F(KwzPrintList, FilterOptionsChooseTheProcessesAndTheSubtitle) {
  const int smoke = addController(QStringLiteral("Wędzarnia Żółć"));
  const int other = addController(QStringLiteral("Parzelnia"));
  // Dates Feb 28, Mar 1, Mar 2 and Mar 3. The last argument is the program number checked by
  // --program: 4, 5, 5, 6.
  addProcess(smoke, at(2024, 2, 28, 8), QStringLiteral("11111111"), 4);
  addProcess(smoke, at(2024, 3, 1, 8), QStringLiteral("22222222"), 5);
  addProcess(other, at(2024, 3, 2, 8), QStringLiteral("33333333"), 5);
  addProcess(smoke, at(2024, 3, 3, 8), QStringLiteral("44444444"), 6);
  // --to 2024-03-02 still shows the process starting at 08:00 that day. "--controller --program 5"
  // shows only 22222222, because 33333333 also uses program 5 but belongs to the other controller.
  struct {
    QStringList options;
    const char* title;
    QStringList shown;
  } const cases[] = {
      {{}, "Lista procesów", {"11111111", "22222222", "33333333", "44444444"}},
      {{"--from", "2024-03-01"}, "Lista procesów od: 2024-03-01", {"22222222", "33333333", "44444444"}},
      {{"--from", "2024-03-01", "--to", "2024-03-02"},
       "Lista procesów od: 2024-03-01 do: 2024-03-02",
       {"22222222", "33333333"}},
      {{"--controller", QString::number(smoke), "--program", "5"}, "Lista procesów", {"22222222"}},
      {{"--product", "44444444"}, "Lista procesów", {"44444444"}},
  };
  const QString pdf = dir_.path(QStringLiteral("lista.pdf"));
  for (const auto& k : cases) {
    SCOPED_TRACE(k.options.join(QLatin1Char(' ')).toStdString());
    // Removes the previous case's file, so each case reads only its own output.
    QFile::remove(pdf);
    const KwzRun run = kwz(k.options + QStringList{QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Standard output reports the page count, one page here.
    EXPECT_TRUE(run.out.contains(QStringLiteral("1 str."))) << run.out.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_EQ(text.split(QLatin1Char('\n')).value(0).trimmed(), QString::fromUtf8(k.title));
    // Each id is checked both ways: present exactly when the case expects it.
    for (const char* id : {"11111111", "22222222", "33333333", "44444444"})
      EXPECT_EQ(text.contains(QLatin1String(id)), k.shown.contains(QLatin1String(id))) << id;
  }
  // The file left by the last case also shows the controller name with its Polish letters.
  EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Wędzarnia Żółć")));
}

TEST_F(KwzPrintList, WrongOptionsWriteNothing) {
  const QString pdf = dir_.path(QStringLiteral("lista.pdf"));
  struct {
    QStringList args;
    const char* error;
  } const cases[] = {
      {{}, "podaj --pdf PLIK"},
      {{"--from", "2024-13-01", "--pdf", pdf}, "Opcja --from: \"2024-13-01\" nie jest datą rrrr-mm-dd"},
      {{"--program", "1000", "--pdf", pdf}, "program"},
      {{"--pdf", dir_.path(QStringLiteral("brak/lista.pdf"))}, "Nie można zapisać pliku"},
  };
  // The cases cover a missing --pdf, a date with month 13, a program number out of range, and a
  // directory that does not exist.
  for (const auto& k : cases) {
    const KwzRun run = kwz(k.args);
    EXPECT_NE(run.status, 0) << k.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(k.error))) << run.err.toStdString();
    // Only dir_/lista.pdf is checked here; the last case aims at brak/lista.pdf, which cannot be
    // written.
    EXPECT_FALSE(QFile::exists(pdf));
  }
}

}  // namespace
