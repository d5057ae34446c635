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
