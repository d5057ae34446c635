// The main window in an archived period: the chooser, the switch of the
// database and what the window hides meanwhile.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "common/archivesettings.h"
#include "common/dialogs.h"
#include "shell/session.h"
#include "shell/tmainform.h"
#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"

namespace shell {

void TMainForm::registerArchivePeriod(WindowRegistry& windows) {
  windows.add(Window::Archive, [](QWidget* owner, int) {
    if (auto* form = qobject_cast<TMainForm*>(owner)) form->archivePeriod();
  });
}

void TMainForm::archivePeriod() {
  ArchiveSettingsMainPart archive;
  QString error;
  if (!archive.load(session_.filePath(QString::fromLatin1(archfile::kFileName)), &error))
    qWarning("%s", qUtf8Printable(error));
  if (!choosePeriod) return;
  if (const auto period = choosePeriod(this, archive.archiveDir)) openPeriod(*period);
}

bool TMainForm::openPeriod(const TForm_Archiw_wybierz::Period& period) {
  store::TDataModule1* dm = session_.dataModule;
  if (!dm) return false;
  QString directory;
  if (!period.folder.isEmpty()) {
    ArchiveSettingsMainPart archive;
    archive.load(session_.filePath(QString::fromLatin1(archfile::kFileName)));
    const QString dataName = archive.dataDirName.trimmed().isEmpty() ? QStringLiteral("DANE") : archive.dataDirName;
    directory = QDir(QDir(archive.archiveDir).filePath(period.folder)).filePath(dataName);
    // An archive is only read: a folder without its database is refused
    // rather than given a new, empty one.
    if (!QFileInfo(QDir(directory).filePath(QString::fromLatin1(store::Database::kFileName))).isFile()) {
      Dialogs::current().error(QStringLiteral("Brak bazy danych w katalogu: ") + QDir::toNativeSeparators(directory));
      return false;
    }
  }
  dm->setPeriodDirectory(directory);
  try {
    dm->OpenDatabase();
  } catch (const store::StoreError&) {
    // The working database again, whatever the archive's state.
    dm->setPeriodDirectory({});
    try {
      dm->OpenDatabase();
    } catch (const store::StoreError&) {
    }
    showPeriod({});
    return false;
  }
  showPeriod(period.folder.isEmpty() ? QString() : period.text);
  return true;
}

void TMainForm::showPeriod(const QString& text) {
  period_ = text;
  const bool current = text.isEmpty();
  // Nothing that reads controllers or writes the working database's names
  // is offered over an archive.
  for (QToolButton* b : {SB_Dopisz_Naz_Pro_, sb_monitor_, sb_odczyt_}) {
    b->setVisible(current);
    for (auto* label : centralWidget()->findChildren<QLabel*>())
      if (label->buddy() == b) label->setVisible(current);
  }
  menuSterowniki_->menuAction()->setEnabled(current);
  if (actParametry_) actParametry_->setEnabled(current);
  periodPanel_->setText(current ? QString() : QStringLiteral("OKRES: ") + text);
}

}  // namespace shell
