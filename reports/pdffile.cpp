/*
 * Writes a printout into a PDF through a QSaveFile, so the file at `path` is replaced only on
 * commit.
 */
#include "reports/pdffile.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

namespace reports {

bool writePdf(const QString& path, const QString& title, const std::function<bool(QPagedPaintDevice&)>& draw,
              QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  {
    // The writer finishes the document when it goes, before the commit.
    QPdfWriter pdf(&file);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("KWZ"));
    pdf.setResolution(600);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (!draw(pdf)) {
      // cancelWriting makes the save file discard what was written, so no partial PDF is left.
      file.cancelWriting();
      if (error) *error = QStringLiteral("Nie można rysować w pliku PDF");
      return false;
    }
  }
  // The commit runs after the writer's scope has ended, so the document is complete on disk.
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace reports
