#pragma once

#include <QString>

namespace store {
class Record;
class TDataModule1;
}  // namespace store

namespace reports {

// What the printouts of a process take from the chart settings row in use:
// the header and footer templates with their fonts.
struct PrintTemplates {
  QString header, headerFont;
  int headerSize = 10;
  QString footer, footerFont;
  int footerSize = 10;

  static PrintTemplates fromRecord(const store::Record& r);
  // The row the chart settings table stands on (the one the chart settings
  // window left current); empty templates when there is no row.
  static PrintTemplates current(store::TDataModule1& dm);
};

}  // namespace reports
