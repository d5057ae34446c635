/*
 * Builds a suggested PDF name from a subject and the date, and asks for a save path through a file
 * dialog.
 */
#include "processes/pdfchooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace processes {

QString pdfFileName(const QString& what, const QDateTime& now) {
  return what + QLatin1Char('_') + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".pdf");
}

QString choosePdfFile(QWidget* parent, const QString& suggested) {
  QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz jako PDF"), suggested,
                                              QStringLiteral("Pliki PDF (*.pdf)"));
  // A cancelled dialog returns empty; a name typed without an extension gets ".pdf".
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
  return path;
}

}  // namespace processes
