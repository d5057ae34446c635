/*
 * Renders the first page of a PDF to a PNG by running pdftoppm.
 */
#include "processes/shots_pdf.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace processes::shots {

bool renderPdfFirstPage(const QString& pdfFile, const QString& pngFile) {
  // pdftoppm adds ".png" to the name it is given.
  const QFileInfo png(pngFile);
  // With -singlefile, pdftoppm writes the stem plus ".png", so "/out/tabela.png" gives the stem
  // "/out/tabela" and the same file back.
  const QString stem = png.absolutePath() + QLatin1Char('/') + png.completeBaseName();
  // Removed first so that an old PNG cannot count as success.
  QFile::remove(pngFile);
  const int rc = QProcess::execute(
      QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                   QStringLiteral("-singlefile"), pdfFile, stem});
  return rc == 0 && QFile::exists(stem + QStringLiteral(".png"));
}

}  // namespace processes::shots
