/*
 * Writes small dBase and Paradox tables for tests with shapelib and pxlib. Each writer first lays
 * out the fields from the Column list. It then writes every Row value by value, matching values to
 * columns by position. It returns false once any library call has failed. writeDbf builds its file
 * under a side name and renames it onto path; writeParadox boots pxlib once per process and packs
 * each row into one fixed-length record buffer.
 */
#include "tests/store_external/fixturetables.h"

#include <shapefil.h>

#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <vector>

#include "store/external/pxlib.h"

namespace fixture {

// A row may hold fewer values than there are columns but never more, because columns[f] is read
// for each value.
bool writeDbf(const QString& path, const QList<Column>& columns, const QList<Row>& rows,
              const QList<int>& deletedRows) {
  // shapelib always names the file "<base>.dbf" itself.
  const QFileInfo target(path);
  // For path "T.DBF" the table is first made as "T.fixture.dbf". The rename at the end then puts
  // it at path, whatever case its extension has.
  const QString made =
      target.absolutePath() + QStringLiteral("/") + target.completeBaseName() + QStringLiteral(".fixture.dbf");
  DBFHandle h = DBFCreate(QFile::encodeName(made).constData());
  if (!h) return false;
  bool ok = true;
  // ok short-circuits: after the first refused field, no further fields are added and the row
  // loops below never start.
  for (const Column& c : columns)
    ok = ok && DBFAddNativeFieldType(h, c.name.constData(), c.type, c.width, c.decimals) >= 0;
  for (int r = 0; ok && r < rows.size(); ++r) {
    for (int f = 0; ok && f < rows[r].size(); ++f) {
      const QByteArray& v = rows[r][f];
      // Numbers go through the typed writer so that they are right-aligned
      // as dBase keeps them; text is stored byte for byte.
      if (columns[f].type == 'N' && !v.isEmpty())
        ok = DBFWriteDoubleAttribute(h, r, f, v.toDouble()) != 0;
      else if (v.isEmpty())
        ok = DBFWriteNULLAttribute(h, r, f) != 0;
      else
        ok = DBFWriteAttributeDirectly(h, r, f, const_cast<char*>(v.constData())) != 0;
    }
  }
  // Deletion flags are set only after all rows are written, and each index must name a row that
  // was written.
  for (int r : deletedRows) ok = ok && DBFMarkRecordDeleted(h, r, 1) != 0;
  DBFClose(h);
  // QFile::rename does not replace an existing file, so an older table at path is removed first.
  QFile::remove(path);
  return ok && QFile::rename(made, path);
}

bool writeParadox(const QString& path, const QList<Column>& columns, const QList<Row>& rows) {
  static std::once_flag boot;
  // call_once runs PX_boot a single time, however many tables a test process writes.
  std::call_once(boot, [] { PX_boot(); });
  pxdoc_t* doc = PX_new();
  if (!doc) return false;
  // pxlib owns the field list and frees it with its own allocator.
  auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * columns.size(), "fixture"));
  // offsets[i] is where field i starts in the record. For columns A of width 10, S and N, they are
  // 0, 10 and 12, and offset ends at 20, the record length.
  std::vector<int> offsets;
  int offset = 0;
  for (int i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    fields[i].px_fname = PX_strdup(doc, c.name.constData());
    fields[i].px_fdc = 0;
    // Fixed-size types take their library length; alpha and any unknown type letter take the
    // column's width.
    switch (c.type) {
      case 'A':
        fields[i].px_ftype = pxfAlpha;
        fields[i].px_flen = c.width;
        break;
      case 'S':
        fields[i].px_ftype = pxfShort;
        fields[i].px_flen = 2;
        break;
      case 'I':
        fields[i].px_ftype = pxfLong;
        fields[i].px_flen = 4;
        break;
      case 'N':
        fields[i].px_ftype = pxfNumber;
        fields[i].px_flen = 8;
        break;
      case 'D':
        fields[i].px_ftype = pxfDate;
        fields[i].px_flen = 4;
        break;
      default:
        fields[i].px_ftype = pxfAlpha;
        fields[i].px_flen = c.width;
        break;
    }
    offsets.push_back(offset);
    offset += fields[i].px_flen;
  }
  QFile::remove(path);
  if (PX_create_file(doc, fields, static_cast<int>(columns.size()), QFile::encodeName(path).constData(),
                     pxfFileTypNonIndexDB) < 0) {
    PX_delete(doc);
    return false;
  }
  bool ok = true;
  std::vector<char> record(static_cast<std::size_t>(offset));
  for (const Row& row : rows) {
    // The buffer is zeroed for every row, so no byte of the previous row survives in a field left
    // empty.
    std::fill(record.begin(), record.end(), 0);
    for (int f = 0; f < row.size(); ++f) {
      char* at = record.data() + offsets[f];
      const QByteArray& v = row[f];
      if (v.isEmpty()) continue;  // all zeros: a null value
      const int len = fields[f].px_flen;
      switch (fields[f].px_ftype) {
        case pxfShort:
          PX_put_data_short(doc, at, len, static_cast<short>(v.toInt()));
          break;
        case pxfLong:
          PX_put_data_long(doc, at, len, v.toInt());
          break;
        case pxfNumber:
          PX_put_data_double(doc, at, len, v.toDouble());
          break;
        case pxfDate:
          PX_put_data_long(doc, at, len, v.toInt());
          break;
        default:
          PX_put_data_alpha(doc, at, len, const_cast<char*>(v.constData()));
          break;
      }
    }
    ok = ok && PX_put_record(doc, record.data()) >= 0;
  }
  PX_close(doc);
  PX_delete(doc);
  return ok;
}

}  // namespace fixture
