// TabRepair: the technician's table utility. Verifies, rebuilds or sets
// the counter of one table of a station database, chosen by alias or by
// its database file; it runs on its own, beside or without wkwz.
#include <QApplication>

#include "common/dialogs.h"
#include "shell/messageboxdialogs.h"
#include "shell/taboutbox.h"
#include "tabrepair/tfrm_tabrepair.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TabRepair"));
  QApplication::setApplicationVersion(QString::fromLatin1(shell::TAboutBox::kVersion));

  shell::MessageBoxDialogs dialogs;
  ScopedDialogs installed(&dialogs);

  tabrepair::TFrmTabRepair window;
  window.show();
  return QApplication::exec();
}
