/*
 * Reads a table file twice. The first pass uses the reader chosen by suffix ("dbf" in any case,
 * otherwise Paradox) and touches each field's name and readability and every value of up to
 * kMaxRecords records. The second pass uses ExternalProductBase with the first two fields
 * selected. All results are thrown away; only the reading matters.
 */
#include "fuzz/support/tablewalk.h"

#include <QFileInfo>

#include "store/external/tablereader.h"

namespace fuzzing {

namespace {
constexpr int kMaxRecords = 10000;
}  // namespace

void walkTable(const QString& path, ExternalCoding coding) {
  QString detail;
  const bool dbf = QFileInfo(path).suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0;
  if (auto reader = dbf ? openDbfTable(path, &detail) : openParadoxTable(path, &detail)) {
    for (int f = 0; f < reader->fieldCount(); ++f) {
      reader->fieldName(f);
      reader->fieldReadable(f);
    }
    // The bound stops a header's claimed record count from deciding how long one input runs.
    for (int r = 0; r < std::min(reader->recordCount(), kMaxRecords); ++r) {
      bool deleted = false;
      if (!reader->load(r, &deleted, &detail)) break;
      for (int f = 0; f < reader->fieldCount(); ++f) reader->value(f);
    }
  }

  QString error;
  auto base = ExternalProductBase::open(path, coding, &error);
  if (!base) return;
  const QStringList names = base->fieldNames();
  base->recordCount();
  if (names.size() < 2) return;
  ExternalFieldNames wanted{names[0], names[1], names.value(2), names.value(3)};
  if (!base->selectFields(wanted, &error)) return;
  ExternalProduct product;
  for (int i = 0; i < kMaxRecords && base->next(&product, &error); ++i) {
  }
}

}  // namespace fuzzing
