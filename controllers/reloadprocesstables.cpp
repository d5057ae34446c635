#include "controllers/reloadprocesstables.h"

#include <QApplication>

#include "store/engine/storeerror.h"
#include "store/module/datamodule1.h"

namespace controllers {

void reloadProcessTables(store::TDataModule1* module) {
  if (!module) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (store::Dataset* table : {module->Tab_procmain.get(), module->Tab_procdata.get()}) {
    try {
      if (table && table->active()) {
        table->close();
        table->open();
      }
    } catch (const store::StoreError&) {
      // Left closed: the list over it shows that it could not be read.
    }
  }
  QApplication::restoreOverrideCursor();
}

}  // namespace controllers
