/*
 * Reads and writes one-length-byte text fields inside a byte record, converting through code page
 * 1250. fits() checks every offset before any byte is touched. statusText turns each outcome into
 * a Polish reason.
 */
#include "common/pstring.h"

#include <algorithm>

#include "common/cp1250.h"

namespace pstring {

namespace {

// offset + capacity + 1 <= size, without the sum wrapping round for an
// offset or capacity near the top of size_t.
bool fits(qsizetype size, std::size_t offset, std::size_t capacity) {
  // Example: size 10, offset 5, capacity 4 fits (5 < 10, 4 < 5), using bytes 5 to 9; capacity 5
  // fails, since 5 < 5 is false.
  const auto n = static_cast<std::size_t>(size);
  return offset < n && capacity < n - offset;
}

}  // namespace

Status read(const QByteArray& record, std::size_t offset, std::size_t capacity, QString* text) {
  if (!fits(record.size(), offset, capacity)) {
    text->clear();
    return Status::OutOfRange;
  }
  // With capacity 8 and a length byte of 12, eight bytes are decoded and LengthBeyondField is
  // returned.
  const auto length = static_cast<unsigned char>(record[static_cast<qsizetype>(offset)]);
  const std::size_t taken = std::min<std::size_t>(length, capacity);
  *text = cp1250::decode(record.mid(static_cast<qsizetype>(offset + 1), static_cast<qsizetype>(taken)));
  return length > capacity ? Status::LengthBeyondField : Status::Ok;
}

Status write(QByteArray* record, std::size_t offset, std::size_t capacity, const QString& text) {
  if (!fits(record->size(), offset, capacity)) return Status::OutOfRange;
  bool ok = false;
  const QByteArray bytes = cp1250::encode(text, &ok);
  // Encoding is checked before length, so a text that is both too long and unencodable reports
  // NotEncodable.
  if (!ok) return Status::NotEncodable;
  // One length byte counts at most 255 characters, whatever the field holds.
  if (static_cast<std::size_t>(bytes.size()) > std::min<std::size_t>(capacity, kMaxLength)) return Status::TooLong;
  (*record)[static_cast<qsizetype>(offset)] = static_cast<char>(bytes.size());
  // Replacing bytes.size() bytes with as many leaves the record's size unchanged.
  record->replace(static_cast<qsizetype>(offset + 1), bytes.size(), bytes);
  return Status::Ok;
}

QString fit(const QString& text, std::size_t capacity) {
  return text.left(static_cast<qsizetype>(std::min<std::size_t>(capacity, kMaxLength)));
}

QString statusText(Status status) {
  switch (status) {
    case Status::Ok:
      return {};
    case Status::LengthBeyondField:
      return QStringLiteral("bajt długości przekracza rozmiar pola");
    case Status::TooLong:
      return QStringLiteral("tekst za długi dla pola");
    case Status::NotEncodable:
      return QStringLiteral("tekst zawiera znaki spoza strony kodowej 1250");
    case Status::OutOfRange:
      return QStringLiteral("pole poza końcem rekordu");
  }
  return {};
}

}  // namespace pstring
