// arc_kwz: the archiver. "/M" runs the archiving at once and ends with
// code 0 when it went well (wkwz waits for that code); "/SM" and "/U" open
// its settings. A station without "arch_set.dat" gets the defaults first.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>

#include "archiver/tform1.h"
#include "common/archivedefaults.h"
#include "common/dialogs.h"
#include "shell/messageboxdialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Archiwum KWZ"));
  shell::MessageBoxDialogs dialogs;
  ScopedDialogs installed(&dialogs);

  const archiver::TForm1::Mode mode = archiver::TForm1::modeOf(QApplication::arguments());
  if (mode == archiver::TForm1::Mode::Refused) {
    Dialogs::current().warning(archiver::TForm1::refusalText());
    return 2;
  }
  const QString work = QDir::currentPath();
  const QString settingsPath = QDir(work).filePath(QString::fromLatin1(archfile::kFileName));
  QString error;
  if (!ensureArchiveSettings(settingsPath, work, QDir(work).filePath(QStringLiteral("DANE")), &error))
    qWarning("%s", qUtf8Printable(error));

  archiver::TForm1 window(mode, settingsPath);
  QApplication::setApplicationDisplayName(QStringLiteral("Brevald "));
  // The window's place and size, as the station left them.
  QSettings placement(QDir(work).filePath(QStringLiteral("arc_kwz.ini")), QSettings::IniFormat);
  window.restoreGeometry(placement.value(QStringLiteral("main/geometry")).toByteArray());
  window.show();
  if (mode == archiver::TForm1::Mode::Run) QTimer::singleShot(0, &window, [&window] { window.startRun(); });
  const int code = QApplication::exec();
  placement.setValue(QStringLiteral("main/geometry"), window.saveGeometry());
  return code != 0 ? code : window.exitCode();
}
