#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Small product tables written with the same libraries the readers use, so
// that each test builds exactly the file it needs. Values are the bytes to
// store (already in the coding under test); numbers as their decimal text.
namespace fixture {

struct Column {
  QByteArray name;
  char type;  // dBase: 'C' 'N' 'L' 'M' ...; Paradox: 'A' alpha, 'S' short, 'I' long, 'N' number, 'D' date
  int width = 0;
  int decimals = 0;
};

using Row = QList<QByteArray>;

// Returns false when the library refused; the file is written at path (any
// extension case). Rows listed in deletedRows are marked deleted.
bool writeDbf(const QString& path, const QList<Column>& columns, const QList<Row>& rows,
              const QList<int>& deletedRows = {});
bool writeParadox(const QString& path, const QList<Column>& columns, const QList<Row>& rows);

}  // namespace fixture
