#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/archivesettings.h"
#include "common/stationsettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace shell {

struct Session;

// "Parametry programu": the station settings of the data module, edited in
// place, the archiver's part of "arch_set.dat", the backup copy by hand and
// the archiver's start. Shown with the database closed (ShowParameters's
// caller closes it before and opens it after). The decisions are plain
// methods, so tests drive the window without a modal loop.
class TForm_Parametry : public QDialog {
  Q_OBJECT

 public:
  explicit TForm_Parametry(Session& session, QWidget* parent = nullptr);

  // Every control from the settings in memory and "arch_set.dat"; leaves
  // "Zapisz" disabled.
  void loadControls();
  // The controls into `settings`, each field checked; the Polish messages
  // of the values refused (nothing is half stored only in `settings`, which
  // callers pass as a copy).
  QStringList storeInto(StationSettings& settings) const;
  // "Zapisz" (administrators only): the controls into the live settings,
  // "syscnf.dat" written at once, then the archiver's part of
  // "arch_set.dat". True when the station settings were stored.
  bool save();
  // A macro button: inserts `macro` at the cursor of the parameter field
  // when that field has the focus; otherwise beeps and returns false.
  bool insertMacro(const QString& macro);
  // "Wykonaj Kopię" with the values shown.
  bool backupByHand();
  // "Wykonać archiwum KWZ".
  bool runArchive();
  // Before closing: with unsaved changes asks whether to save them. False
  // keeps the window open (a save that failed).
  bool confirmClose();

  bool changed() const;
  // On every close: the desktop's autostart entry made or removed as the
  // option now in force says. False (and a warning) when it could not be.
  bool applyAutostart();
  void setArchiverProgram(const QString& program) { archiverProgram_ = program; }

 protected:
  // Every way of closing (the button, the frame, Esc) comes here.
  void reject() override;

 private:
  struct TextControl {
    QLineEdit* edit;
    int offset;
    int index;
    int capacity;
    QString label;
  };
  struct Browse {
    QString name;  // empty: no button
    bool folder;   // else a file
    QString title;
    QString filter;
  };
  struct FlagControl {
    QCheckBox* box;
    int offset;
    bool inverted;  // ticked when the byte is 0
  };

  QLineEdit* addText(QFormLayout* form, const QString& label, const QString& name, int offset, int index = 0,
                     const Browse& browse = {});
  QCheckBox* addFlag(QFormLayout* form, const QString& text, const QString& name, int offset, bool inverted = false);
  QWidget* withBrowse(QLineEdit* edit, const Browse& browse);
  void buildBackupPage();
  void buildArchivePage();
  void buildIdPage();
  void buildConfigurationPage();
  void buildNetworkPage();
  void buildThawingPage();
  void markChanged();
  void updateVisibility();
  enum class ArchiveWrite { Written, Missing, Failed };
  ArchiveWrite writeArchiveSettings();
  QString dataDirectory() const;

  Session& session_;
  StationSettings& settings_;
  ArchiveSettingsMainPart archive_;
  bool archiveLoaded_ = false;
  QString archiverProgram_;

  QList<TextControl> texts_;
  QList<FlagControl> flags_;
  QTabWidget* pages_ = nullptr;
  QCheckBox* backupActive_ = nullptr;
  QWidget* backupGroup_ = nullptr;
  QLineEdit* backupDir_ = nullptr;
  QLineEdit* backupProgram_ = nullptr;
  QLineEdit* backupParams_ = nullptr;
  QComboBox* backupMode_ = nullptr;
  QLineEdit* backupTime_ = nullptr;
  QLabel* backupTimeLabel_ = nullptr;
  QLineEdit* archiveDir_ = nullptr;
  QSpinBox* archiveDays_ = nullptr;
  QComboBox* archiveMonth_ = nullptr;
  QLabel* programDirLabel_ = nullptr;
  QLabel* databaseDirLabel_ = nullptr;
  QButtonGroup* idMode_ = nullptr;
  QComboBox* coding_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace shell
