/*
 * Pictures the database rebuild window at the end of its run over a scratch copy of the session
 * database. One index of the samples table is dropped in the copy, so the check has a table to
 * rebuild. The copy lives in a temporary directory that is removed when the function returns.
 */
#include "controllers/shots_rebuild.h"

#include <QTemporaryDir>

#include "controllers/tfrmtutil.h"
#include "shell/session.h"
#include "store/engine/database.h"
#include "store/module/datamodule1.h"

namespace controllers::shots {

void pictureRebuildWindow(shell::Session& session, const std::function<void(QWidget*, QString)>& shoot) {
  if (!session.dataModule) return;
  QTemporaryDir scratch;
  if (!scratch.isValid()) return;
  try {
    // A copy, so that the session's own database is never rebuilt for a picture.
    session.dataModule->database().exec(QStringLiteral("VACUUM INTO ?"),
                                        {scratch.filePath(QString::fromLatin1(store::Database::kFileName))});
    store::Database copy(scratch.path());
    copy.exec(QStringLiteral("DROP INDEX IF EXISTS %1")
                  .arg(store::quoted(store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main")))));
    // The copy's connection is closed before the window opens the same directory. Any store error
    // ends the function with no picture.
    copy.closeConnection();
  } catch (const store::StoreError&) {
    return;
  }
  TFrmTUTIL window(scratch.path(), {QStringLiteral("oper")});
  window.setClosesItself(false);
  window.show();
  window.run();
  shoot(&window, QStringLiteral("przebudowa-bazy-koniec"));
  window.hide();
}

}  // namespace controllers::shots
