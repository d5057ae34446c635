// The registration verification window over a real database: the dump files
// of a range imported again against every stored process, nothing stored
// twice, what was lost brought back, and its refusals.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimeEdit>
#include <memory>

#include "controllers/controllerwindows.h"
#include "controllers/shots_verification.h"
#include "controllers/tform_weryfikuj.h"
#include "controllers/tfrm_procodczyt.h"
#include "shell/session.h"
#include "shell/windowregistry.h"
#include "store/download/pendingdumps.h"
#include "store/registration/dumpfile.h"
#include "tests/store/storefixture.h"

using controllers::TForm_Weryfikuj;

namespace {

// The confirmation asked by "Wykonaj" before any file is read.
const QString kQuestion = QStringLiteral("Wykonać weryfikację danych?");
// The information box shown at the end of a completed run.
const QString kDone = QStringLiteral("Weryfikacja rejestracji została zakończona !");

// Module fixture over a real database. A "praca" folder under the fixture's directory is the
// session's start-up folder: the tests write dumps there and the window looks for them there. The
// session runs at administrator level.
class WeryfikujTest : public store_testing::ModuleTest {
 protected:
  WeryfikujTest() {
    open();
    folder_ = dir_.path(QStringLiteral("praca"));
    QDir().mkpath(folder_);
    session_.startupDirectory = folder_;
    session_.dataModule = &dm();
    session_.level = shell::kAdministrator;
  }

  // Bytes of a data file shared by the tests, such as a recorded controller ring.
  static QByteArray fixture(const char* name) {
    return testing_support::readFile(testing_support::dataFile(QString::fromLatin1(name)));
  }
  // A dump file of the start-up folder.
  QString dump(const QString& name, const QByteArray& bytes) {
    // Writes the bytes under the given name in the start-up folder and returns the full path, for
    // tests that mark or remove the file later.
    const QString path = QDir(folder_).filePath(name);
    testing_support::writeFile(path, bytes);
    return path;
  }
  // Builds a dump name from a stamp and a controller number. For example, named("2026-03-04
  // 100000", 3) gives "2026-03-04 100000_3_.log".
  static QString named(const char* stamp, int controller) {
    return QStringLiteral("%1_%2_.log").arg(QString::fromLatin1(stamp)).arg(controller);
  }

  // The table name is spliced into the SQL. Only the tests' literal names are passed here.
  qint64 rows(const char* table) {
    return dm()
        .database()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)))
        .toLongLong();
  }
  // Processes stored more than once: the same controller, sequence number
  // and product identifier.
  qint64 storedTwice() {
    // Counts groups, not rows: three copies of one process count as 1. Any nonzero result means a
    // process was stored twice.
    return dm()
        .database()
        .scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM pro_main GROUP BY Id_sterownika, NumerKolejny, "
                               "Id_procesu HAVING COUNT(*) > 1)"))
        .toLongLong();
  }

  // Typed lookup by object name. On a wrong name it records the failure and returns null.
  template <class T>
  static T* control(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // The range set through the window's own controls.
  static void setRange(TForm_Weryfikuj& w, DateTime from, DateTime to) {
    // Sets date and time separately, because the window keeps them in separate controls.
    control<QDateEdit>(w, "DateOd")->setDate(from.qdate());
    control<QTimeEdit>(w, "TimeOd")->setTime(from.qdatetime().time());
    control<QDateEdit>(w, "DateDo")->setDate(to.qdate());
    control<QTimeEdit>(w, "TimeDo")->setTime(to.qdatetime().time());
  }
  static void chooseController(TForm_Weryfikuj& w, int id) {
    // Entry 0 of the list is "< Wszystkie >", so a controller's list index is shifted by one. An
    // unknown id gives indexOf -1, which lands on entry 0, the all-controllers choice.
    control<QComboBox>(w, "CB_Sterownik")->setCurrentIndex(static_cast<int>(w.listedControllers().indexOf(id)) + 1);
  }
  // "Wykonaj" confirmed over the range; the boxes it showed.
  QList<ScriptedDialogs::Shown> verifyConfirmed(TForm_Weryfikuj& w, DateTime from, DateTime to, bool runs = true) {
    // The dialogs are cleared and Yes is scripted for the question. The returned list therefore
    // starts with the question, and the outcome box, if any, follows at index 1.
    setRange(w, from, to);
    dialogs_.clear();
    dialogs_.script({Dialogs::Answer::Yes});
    EXPECT_EQ(w.execute(), runs);
    return dialogs_.shown();
  }

  QString folder_;
  shell::Session session_;
};

// With the fixture's clock, the window opens on 2024-03-01 00:00 to 2024-03-02 00:00, with all
// controllers selected and the choice page showing.
TEST_F(WeryfikujTest, OpensOnTodaysRangeWithEveryControllerListedAndJoinsTheMenu) {
  addController(QStringLiteral("Wędzarnia 1"));
  const int second = addController(QStringLiteral("Wędzarnia 2"));
  TForm_Weryfikuj w(session_);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Weryfikacja rejestracji"));
  EXPECT_EQ(control<QStackedWidget>(w, "PageControl1")->currentIndex(), 0);
  EXPECT_EQ(control<QDateEdit>(w, "DateOd")->date(), QDate(2024, 3, 1));
  EXPECT_EQ(control<QTimeEdit>(w, "TimeOd")->time(), QTime(0, 0));
  EXPECT_EQ(control<QDateEdit>(w, "DateDo")->date(), QDate(2024, 3, 2));
  EXPECT_EQ(control<QTimeEdit>(w, "TimeDo")->time(), QTime(0, 0));
  QComboBox* list = control<QComboBox>(w, "CB_Sterownik");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0), QStringLiteral("< Wszystkie >"));
  EXPECT_EQ(list->itemText(1), QStringLiteral("Wędzarnia 1"));
  EXPECT_EQ(list->itemText(2), QStringLiteral("Wędzarnia 2"));
  EXPECT_EQ(list->currentIndex(), TForm_Weryfikuj::kAllControllers);
  EXPECT_TRUE(control<QPushButton>(w, "Bit_Zamknij")->isEnabled());

  // The selection the window would verify mirrors the controls: no controller while "all" is
  // chosen, and the chosen id afterwards.
  registration::DumpSelection s = w.selection();
  EXPECT_EQ(s.from, at(2024, 3, 1));
  EXPECT_EQ(s.to, at(2024, 3, 2));
  EXPECT_FALSE(s.controller.has_value());
  chooseController(w, second);
  EXPECT_EQ(w.selection().controller, second);

  // The verification window becomes available in the menu only once registerVerificationWindow has
  // added it.
  shell::WindowRegistry windows;
  EXPECT_FALSE(windows.available(shell::Window::Verification));
  controllers::registerVerificationWindow(windows, session_);
  EXPECT_TRUE(windows.available(shell::Window::Verification));
}

// Only file names are looked at. Both ends of 10:00 to 11:00 are inclusive, so 10:00:00 and
// 11:00:00 are in while 09:59:59, 11:01:00 and the next day are out. An upper-case .LOG counts,
// and a name without a stamp is ignored.
TEST_F(WeryfikujTest, AnHourRangeCollectsOnlyTheDumpsNamedWithinIt) {
  const int first = addController(QStringLiteral("Komora 1"));
  const int second = addController(QStringLiteral("Komora 2"));
  for (const QString& name :
       {named("2026-03-04 095959", first), named("2026-03-04 100000", first), named("2026-03-04 103000", second),
        named("2026-03-04 110000", first), named("2026-03-04 110100", first), named("2026-03-05 103000", first),
        QStringLiteral("2026-03-04 103000_%1_.LOG").arg(second), QStringLiteral("notatki.log")})
    dump(name, QByteArray(8, 'x'));
  TForm_Weryfikuj w(session_);
  setRange(w, at(2026, 3, 4, 10), at(2026, 3, 4, 11));
  // The list comes in name order. Choosing a controller then keeps only its own files.
  EXPECT_EQ(w.collect(),
            (QStringList{named("2026-03-04 100000", first), named("2026-03-04 103000", second),
                         QStringLiteral("2026-03-04 103000_%1_.LOG").arg(second), named("2026-03-04 110000", first)}));
  chooseController(w, first);
  EXPECT_EQ(w.collect(), (QStringList{named("2026-03-04 100000", first), named("2026-03-04 110000", first)}));
}

// Answering No ends the run after exactly one box. The window stays on the choice page and nothing
// is stored.
TEST_F(WeryfikujTest, NotConfirmedNothingIsDone) {
  const int id = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  dump(named("2026-03-04 163600", id), fixture("ring_wrapped.log"));
  TForm_Weryfikuj w(session_);
  setRange(w, at(2026, 3, 4), at(2026, 3, 5));
  dialogs_.script({Dialogs::Answer::No});
  EXPECT_FALSE(w.execute());
  const QList<ScriptedDialogs::Shown> shown = dialogs_.shown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].kind, Dialogs::Kind::YesNo);
  EXPECT_EQ(shown[0].text, kQuestion);
  EXPECT_EQ(shown[0].caption, QStringLiteral("Potwierdzenie"));
  EXPECT_EQ(control<QStackedWidget>(w, "PageControl1")->currentIndex(), 0);
  EXPECT_EQ(rows("pro_main"), 0);
}

// At kVerificationFileLimit files in the range the whole run is refused after the question, with a
// warning, and nothing is stored, not even the good first dump.
TEST_F(WeryfikujTest, TenThousandDumpsInTheRangeAreRefusedWhole) {
  const int id = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  // The first of them a good dump: not even that one goes in.
  dump(named("2026-03-04 000000", id), fixture("ring_wrapped.log"));
  const DateTime start = at(2026, 3, 4);
  for (int i = 1; i < registration::kVerificationFileLimit; ++i) {
    // The names are one second apart, all within the day being verified. Empty files are enough
    // because the count is what is being checked.
    QFile f(QDir(folder_).filePath(registration::dumpFileName(start.addMs(1000LL * i), id)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TForm_Weryfikuj w(session_);
  const QList<ScriptedDialogs::Shown> shown = verifyConfirmed(w, start, start.addDays(1), false);
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0].text, kQuestion);
  EXPECT_EQ(shown[1].kind, Dialogs::Kind::Warning);
  EXPECT_EQ(shown[1].text,
            QStringLiteral("Uwaga - zbyt duża liczba logów ! Zminiejsz zakres czasu i spróbuj ponownie !"));
  EXPECT_EQ(shown[1].caption, QStringLiteral("Ostrzeżenie"));
  EXPECT_EQ(control<QStackedWidget>(w, "PageControl1")->currentIndex(), 0);
  EXPECT_EQ(rows("pro_main"), 0);

  // One file fewer is gone through.
  ASSERT_TRUE(QFile::remove(QDir(folder_).filePath(registration::dumpFileName(start.addMs(1000), id))));
  // After one file is removed, the range holds limit minus one names.
  EXPECT_EQ(w.collect().size(), registration::kVerificationFileLimit - 1);
}

// A dump already imported by a download is verified twice without storing anything again. After
// one process and its samples are deleted, the next run restores exactly that process.
TEST_F(WeryfikujTest, DumpsStoredBeforeAreNotStoredTwiceAndWhatWasLostComesBack) {
  const int id = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  const QString path = dump(named("2026-03-04 163600", id), fixture("ring_wrapped.log"));
  {
    // Stored first as a download stores it: by the controller's last process.
    controllers::TFrm_procOdczyt reading(session_);
    reading.setFileChooser([&](QWidget*, const QString&) { return QStringList{path}; });
    dialogs_.script({Dialogs::Answer::Yes});
    reading.importDumpFiles();
  }
  const qint64 processes = rows("pro_main");
  const qint64 samples = rows("pro_data");
  // The fixture ring holds three processes and more than 100 samples. These counts are the
  // baseline for every run below.
  ASSERT_EQ(processes, 3);
  ASSERT_GT(samples, 100);

  TForm_Weryfikuj w(session_);
  // The second run shows that verification itself adds nothing when repeated.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const QList<ScriptedDialogs::Shown> shown = verifyConfirmed(w, at(2026, 3, 4), at(2026, 3, 5));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].kind, Dialogs::Kind::Information);
    EXPECT_EQ(shown[1].text, kDone);
    EXPECT_EQ(rows("pro_main"), processes);
    EXPECT_EQ(rows("pro_data"), samples);
    // One file in range and verified, with zero processes and zero samples added, matching the
    // summary text.
    EXPECT_EQ(w.outcome().files, 1);
    EXPECT_EQ(w.outcome().verified, 1);
    EXPECT_EQ(w.outcome().processes, 0);
    EXPECT_EQ(w.outcome().samples, 0);
    EXPECT_EQ(control<QPlainTextEdit>(w, "M_podsumowanie")->toPlainText(),
              QStringLiteral("Plików w zakresie: 1, zweryfikowanych: 1, odrzuconych: 0.\n"
                             "Dopisano procesów: 0, próbek: 0."));
  }

  // The middle process lost with its samples, as a damaged table loses it.
  const qint64 lost =
      dm().database().scalar(QStringLiteral("SELECT Lp FROM pro_main WHERE NumerKolejny = 10")).toLongLong();
  // The deleted samples are counted first, so the restoring run can be checked against the exact
  // number.
  const qint64 lostSamples =
      dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data WHERE Lp_main = ?"), {lost}).toLongLong();
  ASSERT_GT(lostSamples, 0);
  // The samples are removed before the process they belong to, by its Lp.
  dm().database().exec(QStringLiteral("DELETE FROM pro_data WHERE Lp_main = ?"), {lost});
  dm().database().exec(QStringLiteral("DELETE FROM pro_main WHERE Lp = ?"), {lost});

  verifyConfirmed(w, at(2026, 3, 4), at(2026, 3, 5));
  EXPECT_EQ(rows("pro_main"), processes);
  EXPECT_EQ(rows("pro_data"), samples);
  // The restored process is a new row, not a second copy of a row still present.
  EXPECT_EQ(storedTwice(), 0);
  EXPECT_EQ(w.outcome().processes, 1);
  EXPECT_EQ(w.outcome().samples, lostSamples);
  EXPECT_EQ(control<QPlainTextEdit>(w, "M_podsumowanie")->toPlainText(),
            QStringLiteral("Plików w zakresie: 1, zweryfikowanych: 1, odrzuconych: 0.\n"
                           "Dopisano procesów: 1, próbek: %1.")
                .arg(lostSamples));
}

// A process stored days earlier under the same sequence number is matched by comparison with every
// stored process. Its samples join its existing row, and only the other two processes become new
// rows.
TEST_F(WeryfikujTest, AProcessStoredFromItsStartDaysBeforeIsFoundByItsLaterHeader) {
  const int id = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  // Process A of the wrapped ring (sequence 9) stored by an earlier download
  // from its start, more than five days before the header it wrote again at
  // the end of the ring (event 12, 2026-03-04 04:11): a long drying run. Only
  // the comparison with every stored process finds it; the newest-process
  // rule of the downloads would store it a second time.
  const qint64 a = addProcess(id, at(2026, 2, 26, 22), QStringLiteral("20260227"), 3);
  // Gives the earlier row the sequence number 9 that process A carries in the ring.
  dm().database().exec(QStringLiteral("UPDATE pro_main SET NumerKolejny = 9 WHERE Lp = ?"), {a});
  dump(named("2026-03-04 163600", id), fixture("ring_wrapped.log"));

  TForm_Weryfikuj w(session_);
  EXPECT_EQ(verifyConfirmed(w, at(2026, 3, 4), at(2026, 3, 5)).last().text, kDone);
  // A goes on in its own row; B and C are new.
  EXPECT_EQ(rows("pro_main"), 3);
  EXPECT_EQ(storedTwice(), 0);
  // Only B and C are counted as added; A is found and not stored again.
  EXPECT_EQ(w.outcome().processes, 2);
  // A's samples went into A's own earlier row.
  EXPECT_GT(dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data WHERE Lp_main = ?"), {a}).toInt(), 0);
}

// During a run over two files, both closing and Escape are refused, the progress page shows the
// current file, and the close button is disabled. Afterwards everything is restored.
TEST_F(WeryfikujTest, ClosingIsRefusedWhileTheFilesAreGoneThrough) {
  const int first = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  const int second = addController(QStringLiteral("Komora 2"), QStringLiteral("TYP: pvx5300"));
  dump(named("2026-03-17 090000", second), fixture("ring_one_process.log"));
  dump(named("2026-03-04 163600", first), fixture("ring_wrapped.log"));
  const QStringList lines{QStringLiteral("Plik 1 z 2: ") + named("2026-03-04 163600", first),
                          QStringLiteral("Plik 2 z 2: ") + named("2026-03-17 090000", second)};
  TForm_Weryfikuj w(session_);
  w.show();
  struct Seen {
    int index, count, bar, page;
    QString file;
    bool closeEnabled, closed, visibleAfterEscape;
  };
  QList<Seen> seen;
  // The handler runs at the start of each file and records the progress state before trying to
  // close.
  QObject::connect(&w, &TForm_Weryfikuj::fileStarting, &w, [&](int index, int count) {
    // The close attempt is made inside the braced initializer, which is evaluated left to right,
    // so the state fields are read first.
    Seen s{index,
           count,
           control<QProgressBar>(w, "ProgressBar1")->value(),
           control<QStackedWidget>(w, "PageControl1")->currentIndex(),
           control<QLabel>(w, "L_plik")->text(),
           control<QPushButton>(w, "Bit_Zamknij")->isEnabled(),
           w.close(),
           false};
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &escape);
    s.visibleAfterEscape = w.isVisible();
    seen.append(s);
  });
  // Each file is followed by a pause of kFilePauseMs on the fixture's virtual clock, so two files
  // add at least two pauses.
  const std::int64_t slept = clock_.sleptMs();
  verifyConfirmed(w, at(2026, 3, 1), at(2026, 4, 1));

  ASSERT_EQ(seen.size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].index, i);
    EXPECT_EQ(seen[i].count, 2);
    // The bar shows the number of files reached: 1 at the first file and 2 at the second.
    EXPECT_EQ(seen[i].bar, i + 1);
    EXPECT_EQ(seen[i].page, 1);
    // Files go in name order, so the first controller's 03-04 file comes first even though it was
    // written second.
    EXPECT_EQ(seen[i].file, lines.at(i));
    EXPECT_FALSE(seen[i].closeEnabled);
    EXPECT_FALSE(seen[i].closed);
    EXPECT_TRUE(seen[i].visibleAfterEscape);
  }
  EXPECT_GE(clock_.sleptMs() - slept, 2 * TForm_Weryfikuj::kFilePauseMs);
  // In the order of the names, oldest first, each for its own controller.
  EXPECT_EQ(dm().database().scalar(QStringLiteral("SELECT Id_sterownika FROM pro_main ORDER BY Lp LIMIT 1")).toInt(),
            first);
  EXPECT_EQ(
      dm().database().scalar(QStringLiteral("SELECT COUNT(*) FROM pro_main WHERE Id_sterownika = ?"), {second}).toInt(),
      1);
  EXPECT_FALSE(w.busy());
  // After the run the bar and the file label are cleared, while the summary page stays on show.
  EXPECT_EQ(control<QProgressBar>(w, "ProgressBar1")->value(), 0);
  EXPECT_TRUE(control<QLabel>(w, "L_plik")->text().isEmpty());
  EXPECT_TRUE(control<QPushButton>(w, "Bit_Zamknij")->isEnabled());
  EXPECT_EQ(control<QStackedWidget>(w, "PageControl1")->currentIndex(), 1);
  EXPECT_TRUE(w.close());
}

// Files that cannot be used are refused with their reasons while the rest go in. Those refused are
// a file too short to parse and one naming an unknown controller.
TEST_F(WeryfikujTest, RefusedFilesAreListedAndTheRunGoesOn) {
  const int id = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  const QString good = dump(named("2026-03-04 163600", id), fixture("ring_wrapped.log"));
  const QString shortFile = dump(named("2026-03-04 120000", id), QByteArray(100, 'x'));
  dump(named("2026-03-04 130000", 9), fixture("ring_wrapped.log"));
  // Both left by downloads whose imports did not go in.
  ASSERT_TRUE(store::markPending(good, QStringLiteral("TYP: pvx372")));
  ASSERT_TRUE(store::markPending(shortFile, QStringLiteral("TYP: pvx372")));

  TForm_Weryfikuj w(session_);
  const QList<ScriptedDialogs::Shown> shown = verifyConfirmed(w, at(2026, 3, 4), at(2026, 3, 5));
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[1].kind, Dialogs::Kind::Information);
  EXPECT_EQ(shown[1].text, kDone);
  EXPECT_EQ(rows("pro_main"), 3);
  EXPECT_EQ(w.outcome().verified, 1);
  // The database was empty, so all three processes of the good file are added, along with every
  // sample now stored.
  EXPECT_EQ(w.outcome().processes, 3);
  EXPECT_EQ(w.outcome().samples, rows("pro_data"));
  // Refused files are listed in name order after the totals, each with its reason.
  EXPECT_EQ(control<QPlainTextEdit>(w, "M_podsumowanie")->toPlainText(),
            QStringLiteral("Plików w zakresie: 3, zweryfikowanych: 1, odrzuconych: 2.\n"
                           "Dopisano procesów: 3, próbek: %1.\n"
                           "Odrzucone pliki:\n"
                           "2026-03-04 120000_%2_.log: Niewłaściwy format pliku strumienia\n"
                           "2026-03-04 130000_9_.log: nie ma sterownika o numerze 9.")
                .arg(rows("pro_data"))
                .arg(id));
  // The dump that went in whole is no longer waiting for its download to
  // import it; the one that did not still is.
  EXPECT_FALSE(QFile::exists(store::pendingMarkOf(good)));
  EXPECT_TRUE(QFile::exists(store::pendingMarkOf(shortFile)));
}

// The store refuses the samples of one controller's processes, as a full
// disk or an I/O error would refuse them.
void refuseSamplesOf(store::Database& db, int controller) {
  // A SQLite trigger aborts each sample insert whose process belongs to the given controller, with
  // the text of a full-disk error. The controller number is spliced into the trigger as an
  // integer.
  db.exec(QStringLiteral("CREATE TRIGGER refuse_samples BEFORE INSERT ON pro_data "
                         "WHEN (SELECT Id_sterownika FROM pro_main WHERE Lp = NEW.Lp_main) = %1 "
                         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
              .arg(controller));
}

// A store error stops the run at its file. Nothing from that file stays, later files are not
// tried, and the file and all after it are left for a retry that succeeds once the error is gone.
TEST_F(WeryfikujTest, AStoreErrorStopsAtItsFileAndKeepsTheRestForARetry) {
  const int first = addController(QStringLiteral("Komora 1"), QStringLiteral("TYP: pvx372"));
  const int second = addController(QStringLiteral("Komora 2"), QStringLiteral("TYP: pvx5300"));
  const QString refused = named("2026-03-17 080000", first);
  dump(refused, fixture("ring_wrapped.log"));
  dump(named("2026-03-17 090000", second), fixture("ring_one_process.log"));
  refuseSamplesOf(dm().database(), first);

  TForm_Weryfikuj w(session_);
  const QList<ScriptedDialogs::Shown> shown = verifyConfirmed(w, at(2026, 3, 17), at(2026, 3, 18));
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[1].kind, Dialogs::Kind::Error);
  EXPECT_EQ(shown[1].text, QStringLiteral("Baza danych odmówiła zapisu: database or disk is full. Z pliku %1 nic nie "
                                          "dopisano. Weryfikację przerwano; ten plik i następne (razem 2) zostają do "
                                          "ponownej weryfikacji.")
                               .arg(refused));
  // The trigger is on pro_data, yet no process row of the refused file remains either.
  EXPECT_EQ(rows("pro_main"), 0) << "nothing of the refused file stays, no file after it goes in";
  EXPECT_EQ(w.outcome().stoppedAt, refused);
  // Left counts the refused file and the file after it, which was never tried.
  EXPECT_EQ(w.outcome().left, 2);
  EXPECT_EQ(control<QPlainTextEdit>(w, "M_podsumowanie")->toPlainText(),
            QStringLiteral("Plików w zakresie: 2, zweryfikowanych: 0, odrzuconych: 0.\n"
                           "Dopisano procesów: 0, próbek: 0.\n"
                           "Przerwano na pliku %1; do ponownej weryfikacji zostaje plików: 2.")
                .arg(refused));
  EXPECT_FALSE(w.busy());
  EXPECT_TRUE(control<QPushButton>(w, "Bit_Zamknij")->isEnabled());

  dm().database().exec(QStringLiteral("DROP TRIGGER refuse_samples"));
  // The retry stores the three processes of the first file and one of the second.
  EXPECT_EQ(verifyConfirmed(w, at(2026, 3, 17), at(2026, 3, 18)).last().text, kDone);
  EXPECT_EQ(rows("pro_main"), 4);
  EXPECT_EQ(w.outcome().verified, 2);
}

// The pictures of the window are taken at four stages: the range, the controller list, a run in
// progress and the end. Each stage is checked for the state it should show.
TEST_F(WeryfikujTest, ThePicturesShowTheChoiceAndTheEndOfARun) {
  QStringList names;
  controllers::shots::pictureVerificationWindow(session_, [&](QWidget* window, const QString& name) {
    names.append(name);
    auto* w = qobject_cast<TForm_Weryfikuj*>(window);
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(w->isVisible());
    EXPECT_GT(control<QComboBox>(*w, "CB_Sterownik")->count(), 1);
    const int page = control<QStackedWidget>(*w, "PageControl1")->currentIndex();
    // Both choice stages show the choice page.
    if (name == QLatin1String("weryfikacja-rejestracji-zakres") ||
        name == QLatin1String("weryfikacja-rejestracji-sterowniki")) {
      EXPECT_EQ(page, 0);
    } else if (name == QLatin1String("weryfikacja-rejestracji-w-toku")) {
      EXPECT_TRUE(w->busy());
      EXPECT_GT(control<QProgressBar>(*w, "ProgressBar1")->value(), 0);
    } else {
      EXPECT_FALSE(w->busy());
      EXPECT_EQ(page, 1);
      EXPECT_FALSE(control<QPlainTextEdit>(*w, "M_podsumowanie")->toPlainText().isEmpty());
    }
  });
  EXPECT_EQ(names,
            (QStringList{
                QStringLiteral("weryfikacja-rejestracji-zakres"), QStringLiteral("weryfikacja-rejestracji-sterowniki"),
                QStringLiteral("weryfikacja-rejestracji-w-toku"), QStringLiteral("weryfikacja-rejestracji-koniec")}));
  // Once the pictures are done, the fixture's clock and dialogs are current again, and the run's
  // data is in the database.
  EXPECT_EQ(&Clock::current(), &clock_);
  EXPECT_EQ(&Dialogs::current(), &dialogs_);
  EXPECT_GT(rows("pro_main"), 0);
}

}  // namespace
