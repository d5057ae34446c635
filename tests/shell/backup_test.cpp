// The backup copy: the external program's arguments, the folder copy with
// the live database, the copy made at start-up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include "common/archivesettings.h"
#include "shell/runbackup.h"
#include "shell/shellwindows.h"
#include "store/backup/macros.h"
#include "tests/shell/backup_fixture.h"

namespace {

using shell_testing::StationTest;

// The day's name derived from the fixture's fixed clock, 2026-12-13.
const QString kToday = QStringLiteral("20261213");

// Lists names in a folder, hidden ones included, without "." and "..", sorted by name.
QStringList entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A data folder whose name holds blanks and both kinds of quotes.
class ExternalBackupTest : public StationTest {
 protected:
  // A data folder name with blanks and both kinds of quotes, which the data module is opened on.
  ExternalBackupTest() : StationTest(QStringLiteral("dane 'b' \"c\"")) {}
};

TEST_F(ExternalBackupTest, EveryMacroIsExpandedInsideItsOwnArgument) {
  // Blanks, quotes, a command substitution, a separator and a macro's own
  // text in the backup folder's name: none may split the argument, run
  // anything or be expanded again.
  const QString backup = dir_.path(QStringLiteral("kopie \"nocne\" $(touch PWNED); 'x' <&KATALOG_DANE>"));
  const QString argv = dir_.path(QStringLiteral("argv.txt"));
  // The script writes each argument it gets on its own line of argv.txt. Its own name holds a
  // blank too.
  const QString program =
      script(QStringLiteral("zapisz argumenty.sh"), "printf '%s\\n' \"$@\" > '" + argv.toUtf8() + "'\n");
  // The template tests three placements: a quoted argument holding two macros, a macro inside an
  // option, and each macro as its own argument. Each of the six entries in the expected list is
  // one argument.
  const QString tmpl = QStringLiteral(
      "\"<&KATALOG_KOPIA>/<&DATA>.tar\" --dane=<&KATALOG_DANE> <&KATALOG_KOPIA> <&DATA> <&KATALOG_DANE> "
      "<&KATALOG_PROGRAM_DOS>");

  // Leading blanks of the program's name do not count.
  ASSERT_TRUE(shell::RunBackup(session_, true, backup, tmpl, nullptr, QStringLiteral("  ") + program));

  // KATALOG_KOPIA expands to the backup path, DATA to kToday, KATALOG_DANE to dataDir_ and
  // KATALOG_PROGRAM_DOS to the start-up folder. The macro text inside the backup path stays
  // literal.
  const QStringList expected = {backup + QStringLiteral("/") + kToday + QStringLiteral(".tar"),
                                QStringLiteral("--dane=") + dataDir_,
                                backup,
                                kToday,
                                dataDir_,
                                startup_};
  // Empty lines are skipped, so a trailing newline adds no empty argument.
  EXPECT_EQ(QString::fromUtf8(testing_support::readFile(argv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
  // No PWNED file in either folder means the $(...) in the folder name was never run by a shell.
  EXPECT_FALSE(QFileInfo::exists(inStartup(QStringLiteral("PWNED"))));
  EXPECT_FALSE(QFileInfo::exists(dir_.path(QStringLiteral("PWNED"))));
}

TEST(BackupMacros, ShortFormsAndRelativeDataFolders) {
  // The values are, in order: date, program folder, backup folder and data folder. ".\\DANE"
  // resolves against /opt/kwz to /opt/kwz/DANE. The _DOS forms give the same paths, and an
  // unclosed "<&DATA" stays as text.
  const store::backup::MacroValues v{kToday, QStringLiteral("/opt/kwz"), QStringLiteral("/mnt/kopia"),
                                     store::backup::absoluteDataDirectory(QStringLiteral(".\\DANE"), "/opt/kwz")};
  EXPECT_EQ(store::backup::expandMacros(
                QStringLiteral("<&KATALOG_PROGRAM_DOS>|<&KATALOG_KOPIA_DOS>|<&KATALOG_DANE_DOS>|<&DATA>|<&DATA"), v),
            QStringLiteral("/opt/kwz|/mnt/kopia|/opt/kwz/DANE|20261213|<&DATA"));
}

TEST_F(ExternalBackupTest, AFailureOfTheProgramIsToldAndNoAnswerRunsNothing) {
  // The script touches this file first, so its presence shows the program was started.
  const QString ran = dir_.path(QStringLiteral("ran"));
  struct Case {
    const char* name;
    QByteArray body;  // empty: no such program
    bool withoutQuestion;
    Dialogs::Answer answer;
    bool ok;
    QStringList texts;
    bool runs;
  };
  // A non-zero exit or a kill gives the failure message, and a missing program fails without
  // running. With the question asked, Yes runs the program and No runs nothing and returns false.
  const Case cases[] = {
      {"ends with 0", "exit 0", true, Dialogs::Answer::No, true, {}, true},
      {"ends with 3", "exit 3", true, Dialogs::Answer::No, false, {shell::backupFailedText()}, true},
      {"killed", "kill -9 $$", true, Dialogs::Answer::No, false, {shell::backupFailedText()}, true},
      {"missing", {}, true, Dialogs::Answer::No, false, {shell::backupFailedText()}, false},
      {"asked, yes", "exit 0", false, Dialogs::Answer::Yes, true, {shell::backupQuestionText()}, true},
      {"asked, no", "exit 0", false, Dialogs::Answer::No, false, {shell::backupQuestionText()}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no marker file and fresh scripted answers.
    QFile::remove(ran);
    dialogs_.clear();
    dialogs_.script({c.answer});
    // An empty body stands for a path where no file exists.
    const QString program = c.body.isEmpty()
                                ? dir_.path(QStringLiteral("brak programu"))
                                : script(QStringLiteral("kopia.sh"), "touch '" + ran.toUtf8() + "'\n" + c.body + "\n");
    EXPECT_EQ(shell::RunBackup(session_, c.withoutQuestion, dir_.path(), QStringLiteral("<&DATA>"), nullptr, program),
              c.ok);
    EXPECT_EQ(dialogs_.texts(), c.texts);
    EXPECT_EQ(QFileInfo::exists(ran), c.runs);
  }
}

// The station's backup folder lies inside its start-up folder, the day's
// name is taken, and the database is being written while it is copied.
TEST_F(StationTest, FolderCopyTakesAFreeNameAndAConsistentDatabase) {
  // The backup folder lies inside the start-up folder, and today's name already exists there with
  // a file in it.
  const QString backup = inStartup(QStringLiteral("KOPIE"));
  QDir().mkpath(backup + QStringLiteral("/") + kToday);
  testing_support::writeFile(backup + QStringLiteral("/") + kToday + QStringLiteral("/stara.txt"), "wczoraj");
  testing_support::writeFile(inStartup(QStringLiteral("wkwz.ini")), "[Porty]\n");
  QDir().mkpath(inStartup(QStringLiteral("raporty")));
  testing_support::writeFile(inStartup(QStringLiteral("raporty/r1.txt")), "raport");
  testing_support::writeFile(QDir(dataDir_).filePath(QStringLiteral("notatka.txt")), "dane");

  const QString live = QDir(dataDir_).filePath(QStringLiteral("kwz.sqlite"));
  const QString writerName = QUuid::createUuid().toString();
  const QString openName = QUuid::createUuid().toString();
  {
    QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), writerName);
    writer.setDatabaseName(live);
    ASSERT_TRUE(writer.open());
    QSqlQuery w(writer);
    ASSERT_TRUE(w.exec(QStringLiteral("CREATE TABLE pomiary(nr INTEGER PRIMARY KEY, wartosc TEXT)")));
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(w.exec(QStringLiteral("INSERT INTO pomiary(wartosc) VALUES('%1')").arg(i)));
    // Another connection is in the middle of writing.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), openName);
    other.setDatabaseName(live);
    ASSERT_TRUE(other.open());
    QSqlQuery o(other);
    // BEGIN IMMEDIATE holds the write lock, with seven uncommitted rows, while the copy runs.
    ASSERT_TRUE(o.exec(QStringLiteral("BEGIN IMMEDIATE")));
    for (int i = 0; i < 7; ++i)
      ASSERT_TRUE(o.exec(QStringLiteral("INSERT INTO pomiary(wartosc) VALUES('niezatwierdzony')")));
    // The committed rows are still in the write-ahead log, not in the file.
    ASSERT_GT(QFileInfo(live + QStringLiteral("-wal")).size(), 0);

    // An empty template and program select the folder copy instead of an external program.
    ASSERT_TRUE(shell::RunBackup(session_, true, backup, {}, nullptr, {}));
    // The rollback comes after the copy, so the seven rows are never committed in the live
    // database.
    ASSERT_TRUE(o.exec(QStringLiteral("ROLLBACK")));
  }
  // Connections are removed only after the scope ends, once no QSqlDatabase object for them
  // remains.
  QSqlDatabase::removeDatabase(openName);
  QSqlDatabase::removeDatabase(writerName);
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();

  // The day's name was taken: nothing was written into it.
  EXPECT_EQ(entries(backup), (QStringList{kToday, kToday + QStringLiteral(" (2)")}));
  EXPECT_EQ(entries(backup + QStringLiteral("/") + kToday), QStringList{QStringLiteral("stara.txt")});
  // The copy holds the start-up folder under its own name, KWZ.
  const QString copy = backup + QStringLiteral("/") + kToday + QStringLiteral(" (2)/KWZ");
  // The program's files and the data folder's other files, but not the
  // backup folder itself nor the live database's journal files.
  EXPECT_EQ(testing_support::readFile(copy + QStringLiteral("/wkwz.ini")), QByteArray("[Porty]\n"));
  EXPECT_EQ(testing_support::readFile(copy + QStringLiteral("/raporty/r1.txt")), QByteArray("raport"));
  EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/KOPIE")));
  const QString copiedData = copy + QStringLiteral("/DANE");
  EXPECT_EQ(testing_support::readFile(copiedData + QStringLiteral("/notatka.txt")), QByteArray("dane"));
  EXPECT_FALSE(QFileInfo::exists(copiedData + QStringLiteral("/kwz.sqlite-wal")));
  EXPECT_FALSE(QFileInfo::exists(copiedData + QStringLiteral("/kwz.sqlite-shm")));

  const QString readerName = QUuid::createUuid().toString();
  {
    QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readerName);
    reader.setDatabaseName(copiedData + QStringLiteral("/kwz.sqlite"));
    // The copy is opened read-only, so checking it cannot alter it.
    reader.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    ASSERT_TRUE(reader.open());
    QSqlQuery r(reader);
    ASSERT_TRUE(r.exec(QStringLiteral("PRAGMA integrity_check")) && r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("ok"));
    // max(...) is 1 if any uncommitted row reached the copy and 0 otherwise. A count of 50 shows
    // the committed rows still in the write-ahead log were included.
    ASSERT_TRUE(r.exec(QStringLiteral("SELECT count(*), max(wartosc = 'niezatwierdzony') FROM pomiary")) && r.next());
    EXPECT_EQ(r.value(0).toInt(), 50);
    EXPECT_EQ(r.value(1).toInt(), 0);
    // The data module's own tables came along.
    ASSERT_TRUE(r.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'oper'")) && r.next());
    EXPECT_EQ(r.value(0).toInt(), 1);
  }
  QSqlDatabase::removeDatabase(readerName);
}

TEST_F(StationTest, StartUpCopyOnlyWhenTheDayHasNone) {
  ArchiveSettings archive;
  ASSERT_TRUE(archive.save(inStartup(QStringLiteral("arch_set.dat"))));
  struct Case {
    const char* name;
    int mode;
    const char* existing;  // "name/" a folder, "name" a file, "" nothing
    Dialogs::Answer answer;
    QStringList texts;
    bool copies;
  };
  const QStringList asked{shell::backupQuestionText()};
  // Mode 2 copies without asking unless an entry named exactly after the day exists: a folder, a
  // file or "<day>.tar.gz". A longer name does not count. Mode 1 asks only when no such entry
  // exists. Modes 0 and 3 neither ask nor copy.
  const Case cases[] = {
      {"mode 2, the day's folder", 2, "20261213/", Dialogs::Answer::No, {}, false},
      {"mode 2, the day's archive", 2, "20261213.tar.gz", Dialogs::Answer::No, {}, false},
      {"mode 2, the day's file", 2, "20261213", Dialogs::Answer::No, {}, false},
      {"mode 2, yesterday's folder", 2, "20261212/", Dialogs::Answer::No, {}, true},
      {"mode 2, a longer name", 2, "20261213-stara/", Dialogs::Answer::No, {}, true},
      {"mode 1, nothing, no", 1, "", Dialogs::Answer::No, asked, false},
      {"mode 1, nothing, yes", 1, "", Dialogs::Answer::Yes, asked, true},
      {"mode 1, the day's folder", 1, "20261213/", Dialogs::Answer::Yes, {}, false},
      {"mode 0", 0, "", Dialogs::Answer::Yes, {}, false},
      {"mode 3", 3, "", Dialogs::Answer::Yes, {}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own fresh backup folder: kopie1, kopie2, and so on.
    const QString backup = dir_.path(QStringLiteral("kopie%1").arg(++n));
    QDir().mkpath(backup);
    const QString existing = QString::fromLatin1(c.existing);
    // A trailing slash marks a folder; any other non-empty name becomes a file.
    if (existing.endsWith(QLatin1Char('/')))
      QDir().mkpath(backup + QStringLiteral("/") + existing);
    else if (!existing.isEmpty())
      testing_support::writeFile(backup + QStringLiteral("/") + existing, "x");
    const QStringList before = entries(backup);
    StationSettings& s = dm_->settings();
    // Both setters return an error text, which is empty on success.
    ASSERT_TRUE(s.setNumber(StationSettings::BackupMode, c.mode).isEmpty());
    ASSERT_TRUE(s.setText(StationSettings::BackupDir, backup).isEmpty());
    dialogs_.clear();
    dialogs_.script({c.answer});

    shell::StartupBackup(session_, nullptr);

    EXPECT_EQ(dialogs_.texts(), c.texts);
    // The expected listing is the listing before plus the day's folder when a copy is made, sorted
    // like entries.
    QStringList after = before;
    if (c.copies) {
      after.append(kToday);
      after.sort();
      // A copy holds the database at KWZ/DANE/kwz.sqlite inside the day's folder.
      EXPECT_TRUE(QFileInfo::exists(backup + QStringLiteral("/") + kToday + QStringLiteral("/KWZ/DANE/kwz.sqlite")));
    }
    EXPECT_EQ(entries(backup), after);
  }
}

}  // namespace
