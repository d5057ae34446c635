// Paradox tables through pxlib.
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "store/external/pxlib.h"
#include "store/external/tablereader.h"

namespace {

void bootPxlib() {
  static std::once_flag once;
  // PX_boot sets the process locale from the environment for its message
  // catalogue; the rest of the program keeps the locale it had.
  std::call_once(once, [] {
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    PX_boot();
    std::setlocale(LC_ALL, locale.c_str());
  });
}

// pxlib reports through a callback; the text is kept for the caller's
// message instead of being printed to stderr.
void recordError(pxdoc_t*, int, const char* message, void* data) {
  *static_cast<QString*>(data) = QString::fromLocal8Bit(message).trimmed();
}

class ParadoxReader final : public TableReader {
 public:
  ParadoxReader(pxdoc_t* doc, std::FILE* file, qint64 fileSize, std::unique_ptr<QString> lastError)
      : doc_(doc), file_(file), fileSize_(fileSize), lastError_(std::move(lastError)) {
    const pxfield_t* fields = PX_get_fields(doc_);
    const int n = PX_get_num_fields(doc_);
    int offset = 0;
    for (int i = 0; i < n; ++i) {
      fields_.push_back({QByteArray(fields[i].px_fname), fields[i].px_ftype, fields[i].px_flen, offset});
      offset += fields[i].px_flen;
    }
    record_.resize(static_cast<std::size_t>(PX_get_recordsize(doc_)));
  }

  ~ParadoxReader() override {
    PX_close(doc_);
    PX_delete(doc_);
    std::fclose(file_);  // opened by us, so pxlib leaves it open
  }

  int fieldCount() const override { return static_cast<int>(fields_.size()); }
  QByteArray fieldName(int field) const override { return fields_[field].name; }

  bool fieldReadable(int field) const override {
    switch (fields_[field].type) {
      case pxfAlpha:
      case pxfShort:
      case pxfLong:
      case pxfAutoInc:
      case pxfNumber:
      case pxfCurrency:
      case pxfLogical:
        return true;
      default:
        return false;
    }
  }

  int recordCount() const override { return PX_get_num_records(doc_); }

  bool load(int record, bool* deleted, QString* detail) override {
    lastError_->clear();
    *deleted = false;     // Paradox removes deleted records from their blocks
    int deletedFlag = 0;  // 0: only the live records of each block
    pxdatablockinfo_t where{};
    loaded_ = PX_get_record2(doc_, record, record_.data(), &deletedFlag, &where) != nullptr;
    // pxlib does not notice a short read, so a file cut off inside its
    // blocks would give stale bytes as values.
    if (loaded_ && where.recordpos + static_cast<qint64>(record_.size()) > fileSize_) {
      loaded_ = false;
      *lastError_ = QStringLiteral("record %1 lies past the end of the file").arg(record + 1);
    }
    if (!loaded_ && detail) *detail = *lastError_;
    return loaded_;
  }

  QByteArray value(int field) const override {
    if (!loaded_) return {};
    const Field& f = fields_[field];
    char* data = const_cast<char*>(record_.data()) + f.offset;
    switch (f.type) {
      case pxfAlpha:
        // Stored as the file's bytes padded with zeros; pxlib would only
        // copy them, since no target encoding is set.
        return QByteArray(data, static_cast<qsizetype>(qstrnlen(data, static_cast<std::size_t>(f.length))));
      case pxfShort: {
        short v = 0;
        return PX_get_data_short(doc_, data, f.length, &v) > 0 ? QByteArray::number(v) : QByteArray();
      }
      case pxfLong:
      case pxfAutoInc: {
        long v = 0;
        return PX_get_data_long(doc_, data, f.length, &v) > 0 ? QByteArray::number(static_cast<qlonglong>(v))
                                                              : QByteArray();
      }
      case pxfNumber:
      case pxfCurrency: {
        double v = 0;
        return PX_get_data_double(doc_, data, f.length, &v) > 0 ? numberText(v) : QByteArray();
      }
      case pxfLogical: {
        char v = 0;
        if (PX_get_data_byte(doc_, data, f.length, &v) <= 0) return {};
        return v ? QByteArrayLiteral("T") : QByteArrayLiteral("F");
      }
      default:
        return {};
    }
  }

 private:
  struct Field {
    QByteArray name;
    char type;
    int length;
    int offset;
  };

  pxdoc_t* doc_;
  std::FILE* file_;
  qint64 fileSize_;
  std::unique_ptr<QString> lastError_;  // the error callback's target; must not move
  std::vector<Field> fields_;
  std::vector<char> record_;
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<TableReader> openParadoxTable(const QString& path, QString* detail) {
  bootPxlib();
  auto lastError = std::make_unique<QString>();
  pxdoc_t* doc = PX_new3(recordError, nullptr, nullptr, nullptr, lastError.get());
  if (!doc) {
    if (detail) *detail = QStringLiteral("PX_new3");
    return nullptr;
  }
  // Opened read-only by us: PX_open_file asks for write access, which a
  // shared base of another system need not give, and we never write to it.
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!file) {
    if (detail) *detail = QString::fromLocal8Bit(std::strerror(errno));
    PX_delete(doc);
    return nullptr;
  }
  if (PX_open_fp(doc, file) < 0) {
    if (detail) *detail = *lastError;
    PX_delete(doc);
    std::fclose(file);
    return nullptr;
  }
  return std::make_unique<ParadoxReader>(doc, file, QFileInfo(path).size(), std::move(lastError));
}
