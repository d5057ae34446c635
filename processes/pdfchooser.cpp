#include "processes/pdfchooser.h"

#include <QFileDialog>

namespace processes {

QString choosePdfFile(QWidget* parent, const QString& suggested) {
  QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Zapisz do PDF"), suggested,
                                              QStringLiteral("Pliki PDF (*.pdf)"));
  // A name typed without its extension still makes a file the viewers open.
  if (!path.isEmpty() && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QLatin1String(".pdf");
  return path;
}

QString pdfFileName(const QString& what, const QDateTime& now) {
  return what + QLatin1Char('_') + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(".pdf");
}

}  // namespace processes
