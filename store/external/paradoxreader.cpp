// Paradox tables through pxlib.
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <clocale>
#include <cstdint>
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

// pxlib takes the header as it stands: a negative field count goes straight
// into an allocation, a record size below the fields' widths has every
// value read past the record, and it follows the chain of data blocks for
// as long as it goes, so a chain that comes back on itself never ends. The
// header (the layout of its first 0x58 bytes, then the data header of
// version 4 on) and the chain are checked here before pxlib sees the file;
// the fields pxlib then lists, against the record size. An empty text:
// nothing wrong.
namespace header {
constexpr int kSize = 0x58;
constexpr int kRecordSize = 0x00;
constexpr int kHeaderSize = 0x02;
constexpr int kFileType = 0x04;
constexpr int kMaxTableSize = 0x05;
constexpr int kFileBlocks = 0x0C;
constexpr int kFirstBlock = 0x0E;
constexpr int kFieldCount = 0x21;
constexpr int kEncryption = 0x25;
constexpr int kFileVersion = 0x39;
constexpr int kDataHeaderEncryption = 0x5C;  // when kEncryption holds the mark below
constexpr std::uint32_t kEncryptionInDataHeader = 0xFF00FF00;
constexpr int kWithDataHeader = kDataHeaderEncryption + 4;
constexpr int kBlockHeader = 6;
constexpr int kMaxFields = 255;
}  // namespace header

QString rawHeaderFault(const QByteArray& head, qint64 fileSize) {
  if (head.size() < header::kSize) return QStringLiteral("header cut short");
  const auto u8 = [&](int at) { return static_cast<unsigned char>(head[at]); };
  const auto u16 = [&](int at) { return u8(at) | (u8(at + 1) << 8); };
  const auto u32 = [&](int at) {
    return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
  };
  const int recordSize = u16(header::kRecordSize);
  const int headerSize = u16(header::kHeaderSize);
  const int fieldCount = static_cast<std::int16_t>(u16(header::kFieldCount));
  const int blockSize = u8(header::kMaxTableSize) * 0x400;
  // 0: a keyed table, 2: one without a key; the other types are indexes.
  if (u8(header::kFileType) != 0 && u8(header::kFileType) != 2)
    return QStringLiteral("file type %1 is no table").arg(u8(header::kFileType));
  if (u8(header::kMaxTableSize) < 1 || u8(header::kMaxTableSize) > 32)
    return QStringLiteral("block size %1 KiB").arg(u8(header::kMaxTableSize));
  // Versions 3 to 12 are those pxlib knows; from 5 on a data header follows.
  const int version = u8(header::kFileVersion);
  if (version < 3 || version > 12) return QStringLiteral("file version %1").arg(version);
  if (headerSize < header::kSize || headerSize > fileSize)
    return QStringLiteral("header of %1 bytes in a file of %2").arg(headerSize).arg(fileSize);
  if (fieldCount < 1 || fieldCount > header::kMaxFields) return QStringLiteral("%1 fields").arg(fieldCount);
  if (recordSize < 1 || recordSize > blockSize - header::kBlockHeader)
    return QStringLiteral("records of %1 bytes in blocks of %2").arg(recordSize).arg(blockSize);
  // A table behind a password: its blocks are scrambled, so neither their
  // chain can be checked nor their records read as the other system meant.
  // pxlib takes the word from the data header even where there is none
  // (before version 5), and then from memory it never filled.
  std::uint32_t encryption = u32(header::kEncryption);
  if (encryption == header::kEncryptionInDataHeader)
    encryption = version >= 5 && head.size() >= header::kWithDataHeader ? u32(header::kDataHeaderEncryption) : 1;
  if (encryption != 0) return QStringLiteral("a table behind a password");
  return {};
}

// The data blocks from the first one on, each block's first word naming the
// next: every one inside the file, none met twice, no more than the header
// counts, and the chain ends.
QString blockChainFault(std::FILE* file, const QByteArray& head, qint64 fileSize) {
  const auto u16 = [](const unsigned char* b) { return b[0] | (b[1] << 8); };
  const auto* h = reinterpret_cast<const unsigned char*>(head.constData());
  const qint64 headerSize = u16(h + header::kHeaderSize);
  const qint64 blockSize = h[header::kMaxTableSize] * 0x400;
  const int fileBlocks = u16(h + header::kFileBlocks);
  std::vector<bool> seen(0x10000);
  int count = 0;
  for (int block = u16(h + header::kFirstBlock); block != 0; ++count) {
    if (seen[static_cast<std::size_t>(block)]) return QStringLiteral("data block %1 met twice").arg(block);
    if (count >= fileBlocks) return QStringLiteral("more data blocks than the %1 counted").arg(fileBlocks);
    const qint64 at = headerSize + (block - 1) * blockSize;
    unsigned char next[2];
    if (at + header::kBlockHeader > fileSize || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(next, 1, 2, file) != 2)
      return QStringLiteral("data block %1 past the end of the file").arg(block);
    seen[static_cast<std::size_t>(block)] = true;
    block = u16(next);
  }
  return {};
}

// The width a field of a fixed-width type has; 0 for the others. pxlib's
// readers of such values copy the field's bytes, as many as the header
// gives, into a variable of the type's own size.
int fixedWidth(int type) {
  switch (type) {
    case pxfLogical:
      return 1;
    case pxfShort:
      return 2;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc:
      return 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
      return 8;
    default:
      return 0;
  }
}

QString fieldsFault(pxdoc_t* doc) {
  const pxfield_t* fields = PX_get_fields(doc);
  const int n = PX_get_num_fields(doc);
  if (!fields || n < 1) return QStringLiteral("no fields");
  qint64 end = 0;
  for (int i = 0; i < n; ++i) {
    if (fields[i].px_flen < 1 || !fields[i].px_fname) return QStringLiteral("field %1 has no size or name").arg(i + 1);
    const int width = fixedWidth(fields[i].px_ftype);
    if (width != 0 && fields[i].px_flen != width)
      return QStringLiteral("field %1 of type %2 has %3 bytes, not %4")
          .arg(i + 1)
          .arg(static_cast<int>(fields[i].px_ftype))
          .arg(fields[i].px_flen)
          .arg(width);
    end += fields[i].px_flen;
  }
  if (end > PX_get_recordsize(doc))
    return QStringLiteral("fields of %1 bytes in records of %2").arg(end).arg(PX_get_recordsize(doc));
  return {};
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
  const qint64 fileSize = QFileInfo(path).size();
  QByteArray head(header::kWithDataHeader, '\0');
  head.resize(static_cast<qsizetype>(std::fread(head.data(), 1, header::kWithDataHeader, file)));
  QString fault = rawHeaderFault(head, fileSize);
  if (fault.isEmpty()) fault = blockChainFault(file, head, fileSize);
  if (fault.isEmpty() && PX_open_fp(doc, file) < 0)
    fault = lastError->isEmpty() ? QStringLiteral("PX_open_fp") : *lastError;
  if (fault.isEmpty()) {
    fault = fieldsFault(doc);
    if (!fault.isEmpty()) PX_close(doc);
  }
  if (!fault.isEmpty()) {
    if (detail) *detail = fault;
    PX_delete(doc);
    std::fclose(file);
    return nullptr;
  }
  return std::make_unique<ParadoxReader>(doc, file, fileSize, std::move(lastError));
}
