/*
 * Fills a combo box from the controller table: "< Wszystkie >" first, then one name per row. Each
 * row's Id_numer is collected alongside, so ids[i] belongs to combo index i+1. Without a module
 * only "< Wszystkie >" is added. A read error stops the walk, keeping what was added so far.
 */
#include "controllers/controllerchoice.h"

#include <QComboBox>

#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"

namespace controllers {

QList<int> fillControllerChoice(QComboBox& list, store::TDataModule1* module) {
  list.clear();
  list.addItem(QStringLiteral("< Wszystkie >"));
  QList<int> ids;
  if (!module) return ids;
  store::Dataset& table = *module->Tab_logger;
  try {
    if (!table.active()) table.open();
    const store::Dataset::Bookmark at = table.bookmark();
    for (table.first(); !table.eof(); table.next()) {
      ids.append(table.asInt(QStringLiteral("Id_numer")));
      list.addItem(table.text(QStringLiteral("NazwaSterow")));
    }
    table.gotoBookmark(at);
  } catch (const store::StoreError&) {
    // The list then offers what could be read.
  }
  return ids;
}

}  // namespace controllers
