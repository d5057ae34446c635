// "Parametry programu": every field from its control into the record and
// "syscnf.dat", what is refused, the macro buttons, "arch_set.dat", the
// archiver's start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "common/archivesettings.h"
#include "shell/archivelaunch.h"
#include "shell/permissions.h"
#include "shell/runbackup.h"
#include "shell/shellwindows.h"
#include "shell/tform_parametry.h"
#include "tests/shell/backup_fixture.h"

namespace {

using S = StationSettings;

// syscnf() and archSet() name the two files the window writes in the start-up folder.
// makeArchSet() writes archiver settings with a known folder and two tables so later checks can
// see what was kept. control() finds a child by object name and records a failure, returning null,
// when it is absent.
class ParametryTest : public shell_testing::StationTest {
 protected:
  QString syscnf() const { return inStartup(QStringLiteral("syscnf.dat")); }
  QString archSet() const { return inStartup(QStringLiteral("arch_set.dat")); }
  void makeArchSet() {
    ArchiveSettings a;
    a.archiveDir = QStringLiteral("/stare/archiwum");
    a.tables = QStringList{QStringLiteral("pro_main.db"), QStringLiteral("pro_data.db")};
    ASSERT_TRUE(a.save(archSet()));
  }
  template <class T>
  T* control(shell::TForm_Parametry& form, const char* name) {
    T* c = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
};

// Every field set away from zero: texts filled to their capacity, flags 1,
// numbers at their top.
StationSettings everyFieldSet() {
  // With count below ten, each text slot becomes "Ż" plus its index plus capacity - 2 'Q's,
  // filling the field exactly; capacity 40, slot 0 gives "Ż0" and 38 'Q's. Numbers go to their
  // max, and every setter must return an empty message.
  StationSettings s;
  for (const S::Field& f : S::fields()) {
    for (int i = 0; i < f.count; ++i) {
      if (f.kind == S::Kind::Text || f.kind == S::Kind::TextList)
        EXPECT_TRUE(
            s.setText(f.offset, QStringLiteral("Ż%1").arg(i) + QString(f.capacity - 2, QLatin1Char('Q')), i).isEmpty());
      else
        EXPECT_TRUE(s.setNumber(f.offset, f.max).isEmpty()) << f.key;
    }
  }
  return s;
}

// Slicing the raw record at the field's offset and size compares all of a field's repeated slots
// in one step.
QByteArray fieldBytes(const StationSettings& s, const S::Field& f) { return s.bytes().mid(f.offset, f.size()); }

TEST_F(ParametryTest, EveryFieldTheWindowEditsGoesFromItsControlIntoSyscnf) {
  makeArchSet();
  const StationSettings source = everyFieldSet();
  // The window reads the live record when it is built, so the source must be in place before
  // construction.
  dm_->settings() = source;
  shell::TForm_Parametry form(session_);
  EXPECT_FALSE(form.changed());
  // Whatever the window does not write back stays as the live record has
  // it: the additional records' names belong to another window, the
  // monitor flag to the start-up.
  dm_->settings() = StationSettings();
  // Any change enables "Zapisz", also one taken back.
  QCheckBox* thawing = control<QCheckBox>(form, "CB_TrybRozmrazania");
  // Unticking and re-ticking returns to the loaded state, yet changed() must still be true, so it
  // tracks edits rather than differences from the loaded values.
  thawing->setChecked(false);
  thawing->setChecked(true);
  EXPECT_TRUE(form.changed());

  ASSERT_TRUE(form.save());

  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(form.changed());
  const StationSettings& stored = dm_->settings();
  // After saving, the live record holds the window's values. The two fields named here are
  // compared with zero bytes, the reset record's content.
  for (const S::Field& f : S::fields()) {
    const bool others = QLatin1String(f.key) == QLatin1String("registerNames") ||
                        QLatin1String(f.key) == QLatin1String("openMonitorAtNextTick");
    EXPECT_EQ(fieldBytes(stored, f), others ? QByteArray(f.size(), '\0') : fieldBytes(source, f)) << f.key;
  }
  // Written at once, whole.
  EXPECT_EQ(testing_support::readFile(syscnf()), stored.bytes());
}

// For these two boxes, the stored byte is the opposite of the tick. A byte of 1 loads unticked,
// ticking and saving writes 0, and a form built from the reread record shows the box ticked.
TEST_F(ParametryTest, FlagsStoredInvertedAreTickedWhenTheirByteIsZero) {
  makeArchSet();
  const std::pair<const char*, int> flags[] = {{"CB_Przebudowa", S::NoVerifyAfterBadEnd},
                                               {"CB_RozpoznajPort", S::NoPortTypeRecognition}};
  for (const auto& [name, offset] : flags) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dm_->settings().setNumber(offset, 1).isEmpty());
    {
      shell::TForm_Parametry form(session_);
      QCheckBox* box = control<QCheckBox>(form, name);
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(box->isChecked());
      box->setChecked(true);
      ASSERT_TRUE(form.save());
    }
    StationSettings reread;
    ASSERT_TRUE(reread.load(syscnf()).ok());
    EXPECT_EQ(reread.number(offset), 0);
    dm_->settings() = reread;
    shell::TForm_Parametry again(session_);
    EXPECT_TRUE(control<QCheckBox>(again, name)->isChecked());
  }
}

TEST_F(ParametryTest, ClosingMakesOrRemovesTheAutostartEntryAsTheOptionSays) {
  makeArchSet();
  // XDG_CONFIG_HOME is pointed into the test's start-up folder so the entry lands there, and it is
  // restored at the end.
  const QString config = inStartup(QStringLiteral("config"));
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.toUtf8());
  const QString entry = QDir(config).filePath(QStringLiteral("autostart/wkwz.desktop"));
  // The first pass must create the .desktop entry on close, and the second must remove the entry
  // that pass left behind.
  for (const bool wanted : {true, false}) {
    SCOPED_TRACE(wanted);
    shell::TForm_Parametry form(session_);
    control<QCheckBox>(form, "CB_Autostart")->setChecked(wanted);
    ASSERT_TRUE(form.save());
    static_cast<QDialog&>(form).reject();  // every way of closing ends there
    EXPECT_EQ(QFileInfo::exists(entry), wanted);
  }
  qputenv("XDG_CONFIG_HOME", before);
}

TEST_F(ParametryTest, ValuesThatDoNotFitAreRefusedWithTheirReason) {
  makeArchSet();
  struct Case {
    const char* control;
    QString value;
    QString message;
  };
  // Each bad value must give exactly one message, write no syscnf.dat, leave the live record at
  // defaults and keep changed() true. "7" has no minute part, so it is reported as a bad minute.
  const Case cases[] = {
      {"ME_CzasKopii", QStringLiteral("24:00"), QStringLiteral("Godzina kopii musi być liczbą od 0 do 23.")},
      {"ME_CzasKopii", QStringLiteral("12:60"), QStringLiteral("Minuta kopii musi być liczbą od 0 do 59.")},
      {"ME_CzasKopii", QStringLiteral("7"), QStringLiteral("Minuta kopii musi być liczbą od 0 do 59.")},
      {"E_PoleId", QStringLiteral("ID_\u4e2d"),
       QStringLiteral("Tekst w polu \"Nazwa pola ID:\" zawiera znaki, których nie można zapisać.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    dialogs_.clear();
    shell::TForm_Parametry form(session_);
    control<QLineEdit>(form, c.control)->setText(c.value);
    EXPECT_FALSE(form.save());
    EXPECT_EQ(dialogs_.texts(), QStringList{c.message});
    EXPECT_FALSE(QFileInfo::exists(syscnf()));
    EXPECT_EQ(dm_->settings().bytes(), StationSettings().bytes());
    EXPECT_TRUE(form.changed());
  }
  // A text cannot be typed longer than its field.
  shell::TForm_Parametry form(session_);
  // Each control name is paired with its character limit. Typing five letters past the limit must
  // keep exactly the limit, so 45 letters in E_PoleRok leave 40.
  const std::pair<const char*, int> limits[] = {
      {"E_KatalogKopii", 250}, {"E_ParametryKopii", 250}, {"E_PoleRok", 40},         {"E_KatalogKontrolny", 100},
      {"E_MaskaId", 8},        {"E_Krok6", 16},           {"E_KatalogArchiwum", 250}};
  for (const auto& [name, capacity] : limits) {
    QLineEdit* edit = control<QLineEdit>(form, name);
    edit->setText(QString(capacity + 5, QLatin1Char('a')));
    EXPECT_EQ(edit->text().size(), capacity) << name;
  }
}

TEST_F(ParametryTest, BelowAdministratorZapiszIsRefused) {
  makeArchSet();
  // Both levels below administrator must see the refusal text, with nothing written and the live
  // Autostart flag still unset.
  for (int level : {int(shell::kViewOnly), int(shell::kOperator)}) {
    SCOPED_TRACE(level);
    session_.level = level;
    dialogs_.clear();
    shell::TForm_Parametry form(session_);
    control<QCheckBox>(form, "CB_Autostart")->setChecked(true);
    EXPECT_FALSE(form.save());
    EXPECT_EQ(dialogs_.texts(), QStringList{shell::permissions::refusalText()});
    EXPECT_FALSE(QFileInfo::exists(syscnf()));
    EXPECT_FALSE(dm_->settings().flag(S::Autostart));
  }
}

TEST_F(ParametryTest, MacroButtonsInsertAtTheCursorOfTheParameterFieldOnly) {
  shell::TForm_Parametry form(session_);
  control<QCheckBox>(form, "CB_KopiaAktywna")->setChecked(true);
  // The form is shown so that setFocus really moves focus, which the buttons check.
  form.show();
  QLineEdit* params = control<QLineEdit>(form, "E_ParametryKopii");
  QLineEdit* backupDir = control<QLineEdit>(form, "E_KatalogKopii");
  const std::pair<const char*, QString> buttons[] = {{"SB_WstawDate", QStringLiteral("<&DATA>")},
                                                     {"SB_WstawKatalogKopii", QStringLiteral("<&KATALOG_KOPIA>")},
                                                     {"SB_WstawKatalogDanych", QStringLiteral("<&KATALOG_DANE>")},
                                                     {"SB_WstawKatalogProgramu", QStringLiteral("<&KATALOG_PROGRAM>")}};
  for (const auto& [name, macro] : buttons) {
    SCOPED_TRACE(name);
    QPushButton* button = control<QPushButton>(form, name);
    params->setText(QStringLiteral("-a -b"));
    params->setFocus();
    // With the cursor at 3 in "-a -b", each macro lands between "-a " and "-b", for example "-a
    // <&DATA>-b".
    params->setCursorPosition(3);
    button->click();
    EXPECT_EQ(params->text(), QStringLiteral("-a ") + macro + QStringLiteral("-b"));
    // Another field has the focus: a beep, nothing inserted anywhere.
    backupDir->setText(QStringLiteral("/kopie"));
    backupDir->setFocus();
    // With the focus in E_KatalogKopii, the click must change neither field.
    button->click();
    EXPECT_EQ(params->text(), QStringLiteral("-a ") + macro + QStringLiteral("-b"));
    EXPECT_EQ(backupDir->text(), QStringLiteral("/kopie"));
  }
}

TEST_F(ParametryTest, ArchiverSettingsAreWrittenOrTheirMissingFileIsTold) {
  // Missing: told at start-up and at "Zapisz"; the station settings are
  // still saved.
  shell::StartupBackup(session_, nullptr);
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Brak pliku ustawień Kopii bezpieczeństwa. ")});
  dialogs_.clear();
  {
    shell::TForm_Parametry form(session_);
    control<QCheckBox>(form, "CB_WybierzDrukarke")->setChecked(true);
    EXPECT_TRUE(form.save());
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Brak pliku ustawień Kopii bezpieczeństwa. ")});
    EXPECT_TRUE(QFileInfo::exists(syscnf()));
    EXPECT_FALSE(QFileInfo::exists(archSet()));
  }

  makeArchSet();
  dialogs_.clear();
  // Once the file exists, the form loads its folder and saves the edits: days, month rounding
  // taken from "TAK", and program and database folders taken from the session's start-up and data
  // folders.
  shell::TForm_Parametry form(session_);
  EXPECT_EQ(control<QLineEdit>(form, "E_KatalogArchiwum")->text(), QStringLiteral("/stare/archiwum"));
  control<QLineEdit>(form, "E_KatalogArchiwum")->setText(QStringLiteral("/nowe archiwum"));
  control<QSpinBox>(form, "SE_Dni")->setValue(120);
  control<QComboBox>(form, "CB_PelnyMiesiac")->setCurrentText(QStringLiteral("TAK"));
  ASSERT_TRUE(form.save());
  EXPECT_TRUE(dialogs_.texts().isEmpty()) << dialogs_.texts().join(QLatin1Char('|')).toStdString();
  ArchiveSettings written;
  ASSERT_TRUE(written.load(archSet()));
  EXPECT_EQ(written.archiveDir, QStringLiteral("/nowe archiwum"));
  EXPECT_EQ(written.daysToKeep, 120);
  EXPECT_TRUE(written.roundToMonth);
  EXPECT_EQ(written.programDir, startup_);
  EXPECT_EQ(written.databaseDir, dataDir_);
  // The archiver's own part is left as it was.
  EXPECT_EQ(written.tables, (QStringList{QStringLiteral("pro_main.db"), QStringLiteral("pro_data.db")}));
}

TEST_F(ParametryTest, ArchiverRunsWithTheDatabaseClosedAndReopenedWhateverItsEnd) {
  // The log records close, the script's own line, then open. This shows launchArchiver closes the
  // database before the program and reopens it after, whatever the outcome.
  const QString log = dir_.path(QStringLiteral("log.txt"));
  auto note = [&log](const char* what) {
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(what);
  };
  struct Case {
    const char* name;
    QByteArray exit;  // empty: no archiver there
    bool ok;
  };
  // An empty exit leaves the program path pointing at a file that is never created.
  const Case cases[] = {{"ends with 0", "exit 0", true}, {"ends with 3", "exit 3", false}, {"missing", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(log);
    dialogs_.clear();
    shell::ArchiverLaunch launch;
    launch.program = c.exit.isEmpty() ? dir_.path(QStringLiteral("arc_kwz"))
                                      : script(QStringLiteral("arc_kwz.sh"),
                                               "echo \"run $* $(pwd)\" >> '" + log.toUtf8() + "'\n" + c.exit + "\n");
    launch.startupDirectory = startup_;
    launch.closeDatabase = [&] { note("close\n"); };
    launch.openDatabase = [&] { note("open\n"); };
    EXPECT_EQ(shell::launchArchiver(launch), c.ok);
    // The script writes its arguments and working directory, so this line means the archiver got
    // "/M" and ran in the start-up folder.
    const QString ran = QStringLiteral("run /M ") + startup_ + QStringLiteral("\n");
    EXPECT_EQ(QString::fromUtf8(testing_support::readFile(log)),
              QStringLiteral("close\n") + (c.exit.isEmpty() ? QString() : ran) + QStringLiteral("open\n"));
    // A nonzero exit or a missing program returns false with archiverFailedText; exit 0 returns
    // true with no dialog.
    EXPECT_EQ(dialogs_.texts(), c.ok ? QStringList{} : QStringList{shell::archiverFailedText()});
  }
}

TEST_F(ParametryTest, ArchiveButtonNeedsTheArchiveFolderAndLeavesTheDatabaseAsFound) {
  makeArchSet();
  shell::TForm_Parametry form(session_);
  // The archiver path is replaced by a script that exits with 0, so the button runs without the
  // real program.
  form.setArchiverProgram(script(QStringLiteral("arc_kwz.sh"), "exit 0\n"));
  control<QLineEdit>(form, "E_KatalogArchiwum")->setText(dir_.path(QStringLiteral("brak")));
  // A folder that does not exist stops runArchive at once with the "Archiwum" message and false.
  EXPECT_FALSE(form.runArchive());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Archiwum")});

  dialogs_.clear();
  // The Yes answer is queued for the confirmation asked before the run.
  dialogs_.script({Dialogs::Answer::Yes});
  control<QLineEdit>(form, "E_KatalogArchiwum")->setText(dir_.path());
  ASSERT_TRUE(dm_->Tab_Haslo->active());
  EXPECT_TRUE(form.runArchive());
  EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Wykonać archiwum KWZ")});
  // Tab_Haslo is active again after the run, and the chosen folder is written to arch_set.dat.
  EXPECT_TRUE(dm_->Tab_Haslo->active());
  ArchiveSettingsMainPart written;
  ASSERT_TRUE(written.load(archSet()));
  EXPECT_EQ(written.archiveDir, dir_.path());
}

}  // namespace
