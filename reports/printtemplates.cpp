/*
 * Reads the header and footer templates, with their fonts and sizes, from the chart settings
 * table's current row.
 */
#include "reports/printtemplates.h"

#include "store/engine/dataset.h"
#include "store/module/datamodule1.h"

namespace reports {

PrintTemplates PrintTemplates::fromRecord(const store::Record& r) {
  PrintTemplates s;
  s.header = r.text(QStringLiteral("Naglowek"));
  s.headerFont = r.text(QStringLiteral("NaglowekFont"));
  s.headerSize = r.asInt(QStringLiteral("NaglowekSize"));
  s.footer = r.text(QStringLiteral("Stopka"));
  s.footerFont = r.text(QStringLiteral("StopkaFont"));
  s.footerSize = r.asInt(QStringLiteral("StopkaSize"));
  return s;
}

PrintTemplates PrintTemplates::current(store::TDataModule1& dm) {
  store::Dataset& t = *dm.Tab_UstawWykres;
  // A closed table is opened first; an empty one gives the struct's defaults: empty texts and size
  // 10.
  if (!t.active()) t.open();
  if (t.isEmpty()) return {};
  return fromRecord(t.current());
}

}  // namespace reports
