#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// One table file of another system, read record by record. Names and text
// values come out as the file's own bytes: which code page they are in is
// the station's setting, applied by ExternalProductBase. Numbers come out as
// their decimal text, which is plain ASCII in every code page.
class TableReader {
 public:
  virtual ~TableReader() = default;

  virtual int fieldCount() const = 0;
  virtual QByteArray fieldName(int field) const = 0;
  // Whether values of the field can be given as text (memo, binary and
  // date-time fields cannot).
  virtual bool fieldReadable(int field) const = 0;

  // Physical records, deleted ones included where the format keeps them.
  virtual int recordCount() const = 0;
  // Makes the record current. False when it cannot be read (the library's
  // words in *detail); *deleted tells a record the format marks as deleted.
  virtual bool load(int record, bool* deleted, QString* detail) = 0;
  // A field of the current record; empty for a null value.
  virtual QByteArray value(int field) const = 0;
};

// Opening by format. Null on failure, with the library's words in *detail.
std::unique_ptr<TableReader> openDbfTable(const QString& path, QString* detail);
std::unique_ptr<TableReader> openParadoxTable(const QString& path, QString* detail);

// Decimal text of a stored floating-point number: whole numbers without a
// fraction (identifiers and years are often kept in such fields).
QByteArray numberText(double value);
