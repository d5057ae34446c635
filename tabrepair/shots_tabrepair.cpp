/*
 * Makes TabRepair's pictures. It writes an alias registry of its own that names the station
 * database, and, when it can be made, also names a copy of that database whose samples' index has
 * been dropped. Then it drives one TFrmTabRepair through choosing a table and verifying it. Only
 * when the copy exists does it go on to verify the damaged table and rebuild it. After each step
 * it calls processEvents so pending layout and painting are done before the window goes to
 * `shoot`.
 */
#include "tabrepair/shots_tabrepair.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "store/access/aliases.h"
#include "store/engine/database.h"
#include "store/engine/fielddef.h"
#include "tabrepair/tfrm_tabrepair.h"

namespace tabrepair::shots {

namespace {

// A copy of the station database with the samples' index dropped, as a
// crash in the middle of a rebuild may leave it. False when it could not be made.
bool damagedCopy(const QString& dataDirectory, const QString& copyDirectory) {
  QDir().mkpath(copyDirectory);
  const QString file = QDir(copyDirectory).filePath(QString::fromLatin1(store::Database::kFileName));
  // VACUUM INTO refuses a target file that already exists and is not empty, so a copy left by an
  // earlier run is removed first.
  QFile::remove(file);
  try {
    store::Database source(dataDirectory);
    source.exec(QStringLiteral("VACUUM INTO ?"), {file});
    // The source is closed before the copy is opened, so the copy is touched by one connection at
    // a time.
    source.closeConnection();
    store::Database copy(copyDirectory);
    // The index named here is the one the engine stores for pro_data's Lp_main; IF EXISTS keeps a
    // database without it from failing the copy.
    copy.exec(QStringLiteral("DROP INDEX IF EXISTS %1")
                  .arg(store::quoted(store::physicalIndexName(QStringLiteral("pro_data"), QStringLiteral("Lp_main")))));
    copy.closeConnection();
  } catch (const store::StoreError&) {
    return false;
  }
  return true;
}

}  // namespace

void pictureTabRepair(const QString& workDirectory, const QString& dataDirectory,
                      const std::function<void(QWidget*, QString)>& shoot) {
  const QString aliasFile = QDir(workDirectory).filePath(QStringLiteral("aliasy-tabrepair.ini"));
  const QString copyDirectory = QDir(workDirectory).filePath(QStringLiteral("DANE-kopia"));
  store::aliases::AliasRegistry registry(aliasFile);
  registry.set(QString::fromLatin1(store::aliases::kDefaultAlias), dataDirectory);
  const bool damaged = damagedCopy(dataDirectory, copyDirectory);
  if (damaged) registry.set(QStringLiteral("kopia"), copyDirectory);

  TFrmTabRepair window(aliasFile);
  window.show();
  window.chooseAlias(QString::fromLatin1(store::aliases::kDefaultAlias));
  window.chooseTable(QStringLiteral("pro_main"));
  QApplication::processEvents();
  shoot(&window, QStringLiteral("tabrepair-1-tabela"));
  window.verify();
  QApplication::processEvents();
  shoot(&window, QStringLiteral("tabrepair-2-weryfikacja"));
  if (!damaged) return;
  window.chooseAlias(QStringLiteral("kopia"));
  window.chooseTable(QStringLiteral("pro_data"));
  window.verify();
  QApplication::processEvents();
  shoot(&window, QStringLiteral("tabrepair-3-weryfikacja-bledy"));
  window.rebuild();
  QApplication::processEvents();
  shoot(&window, QStringLiteral("tabrepair-4-przebudowa"));
}

}  // namespace tabrepair::shots
