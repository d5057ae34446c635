/*
 * Makes PDF files of the short process list and of the names list by product ID in a temporary
 * folder. It then renders their first pages as PNGs into the given folder and returns the PNGs
 * written.
 */
#include "processes/shots_printouts_list.h"

#include <QDir>
#include <QTemporaryDir>

#include "processes/shots_pdf.h"
#include "processes/printshortlist.h"
#include "processes/tfrm_procesy.h"
#include "processes/tfrm_procopis.h"
#include "shell/session.h"
#include "store/module/datamodule1.h"

namespace processes::shots {

QStringList pictureListPrintouts(shell::Session& session, const QString& folder) {
  if (!session.dataModule) return {};
  store::TDataModule1& dm = *session.dataModule;
  // The temporary folder and its PDFs go away when the function returns; only the PNGs stay.
  QTemporaryDir pdfs;
  QStringList written;
  auto render = [&](const QString& pdf, const char* png) {
    const QString path = QDir(folder).filePath(QLatin1String(png));
    if (renderPdfFirstPage(pdf, path)) written.append(path);
  };

  if (!dm.Tab_procmain->active()) dm.Tab_procmain->open();
  const QString list = pdfs.filePath(QStringLiteral("lista.pdf"));
  if (printShortList(dm, list)) render(list, "lista-procesow-wydruk.png");

  TFrm_procopis names(dm);
  names.showPage(TFrm_procopis::ByProductId);
  const QString namesPdf = pdfs.filePath(QStringLiteral("nazwy.pdf"));
  // The chooser returns the fixed path instead of asking the user.
  names.setPdfChooser([&](QWidget*, const QString&) { return namesPdf; });
  if (names.printNamesToPdf()) render(namesPdf, "nazwy-procesow-wydruk.png");
  return written;
}

}  // namespace processes::shots
