// dBase tables through shapelib.
#include <shapefil.h>

#include <QFile>
#include <cstdio>

#include "store/external/tablereader.h"

namespace {

// shapelib builds the file names itself (the name without its extension,
// then ".dbf" or ".DBF", then ".cpg"), which misses a file named "Baza.Dbf"
// and could pick up a stray code-page file. Its hooks carry no user data, so
// the exact path of the open in progress is kept per thread.
thread_local QByteArray tlOpenPath;
thread_local QString tlLastError;

SAFile openExact(const char* filename, const char* access) {
  const QByteArray name(filename);
  if (!name.toLower().endsWith(".dbf")) return nullptr;  // no .cpg: the station names the coding
  return reinterpret_cast<SAFile>(std::fopen(tlOpenPath.constData(), access));
}

void recordError(const char* message) { tlLastError = QString::fromLocal8Bit(message); }

// What the header claims is checked before shapelib builds on it: the
// field descriptors end with their terminator inside the header, the
// header inside the file, every field has a width, and the fields, laid one
// after another behind the deletion flag, fit the record. The attribute
// readers copy each field from the record buffer at the sum of the widths
// before it; this shapelib checks the last of those sums too, an older one
// did not. An empty text: nothing wrong.
QString headerFault(const QString& path) {
  constexpr int kFileHeader = 32;
  constexpr int kDescriptor = 32;
  constexpr char kTerminator = 0x0D;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  const QByteArray head = file.read(kFileHeader);
  if (head.size() < kFileHeader) return QStringLiteral("header cut short");
  const auto u8 = [](const QByteArray& b, int at) { return static_cast<unsigned char>(b[at]); };
  const int headerLength = u8(head, 8) | (u8(head, 9) << 8);
  const int recordLength = u8(head, 10) | (u8(head, 11) << 8);
  if (headerLength < kFileHeader + 1 || headerLength > file.size())
    return QStringLiteral("header of %1 bytes in a file of %2").arg(headerLength).arg(file.size());
  const QByteArray descriptors = file.read(headerLength - kFileHeader);
  if (descriptors.size() != headerLength - kFileHeader) return QStringLiteral("header cut short");
  int at = 0;
  qint64 width = 1;  // the deletion flag
  for (; at + kDescriptor <= descriptors.size() && descriptors[at] != kTerminator; at += kDescriptor) {
    const int fieldWidth = u8(descriptors, at + 16);
    if (fieldWidth < 1) return QStringLiteral("field %1 has no width").arg(at / kDescriptor + 1);
    width += fieldWidth;
  }
  if (at >= descriptors.size() || descriptors[at] != kTerminator)
    return QStringLiteral("field descriptors without their terminator");
  if (width > recordLength) return QStringLiteral("fields of %1 bytes in records of %2").arg(width).arg(recordLength);
  return {};
}

class DbfReader final : public TableReader {
 public:
  explicit DbfReader(DBFHandle h) : h_(h) {}
  ~DbfReader() override { DBFClose(h_); }

  int fieldCount() const override { return DBFGetFieldCount(h_); }

  QByteArray fieldName(int field) const override {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(h_, field, name, nullptr, nullptr);
    return QByteArray(name);
  }

  bool fieldReadable(int field) const override {
    switch (DBFGetNativeFieldType(h_, field)) {
      case 'C':
      case 'N':
      case 'F':
      case 'L':
      case 'D':
        return true;
      default:
        return false;  // memo and binary fields live in other files
    }
  }

  int recordCount() const override { return DBFGetRecordCount(h_); }

  bool load(int record, bool* deleted, QString* detail) override {
    tlLastError.clear();
    // DBFReadTuple loads the record and reports a short read, which the
    // attribute readers would hide behind an empty value.
    const char* tuple = DBFReadTuple(h_, record);
    if (!tuple) {
      if (detail) *detail = tlLastError;
      return false;
    }
    *deleted = tuple[0] == '*';
    record_ = record;
    return true;
  }

  QByteArray value(int field) const override {
    if (DBFIsAttributeNULL(h_, record_, field)) return {};
    // The returned buffer is shapelib's own and is reused by the next read.
    const char* text = DBFReadStringAttribute(h_, record_, field);
    return text ? QByteArray(text) : QByteArray();
  }

 private:
  DBFHandle h_;
  int record_ = -1;
};

}  // namespace

std::unique_ptr<TableReader> openDbfTable(const QString& path, QString* detail) {
  if (const QString fault = headerFault(path); !fault.isEmpty()) {
    if (detail) *detail = fault;
    return nullptr;
  }
  SAHooks hooks;
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = openExact;
  hooks.Error = recordError;
  tlOpenPath = QFile::encodeName(path);
  tlLastError.clear();
  DBFHandle h = DBFOpenLL(tlOpenPath.constData(), "rb", &hooks);
  tlOpenPath.clear();
  if (!h) {
    if (detail) *detail = tlLastError;
    return nullptr;
  }
  return std::make_unique<DbfReader>(h);
}
