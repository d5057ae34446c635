#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

// Length-prefixed text fields of a fixed size, as the station files and the
// controller records keep them: one length byte, then up to `capacity`
// characters in code page 1250, the field always capacity + 1 bytes long.
namespace pstring {

// The most one length byte can count.
constexpr std::size_t kMaxLength = 255;

enum class Status { Ok, LengthBeyondField, TooLong, NotEncodable, OutOfRange };

// Reads the field at `offset` of `record`; the field is capacity + 1 bytes.
// A length byte above the capacity is reported and the text is cut to the
// capacity, so a damaged field never reads past its own bytes.
Status read(const QByteArray& record, std::size_t offset, std::size_t capacity, QString* text);

// Writes the text into the field; bytes after the text are left as they were
// (the files keep whatever the field held before, as the original did).
// A text longer than the capacity or with characters outside code page 1250
// is refused and nothing is written.
Status write(QByteArray* record, std::size_t offset, std::size_t capacity, const QString& text);

// The text, cut to the capacity, for fields where the original format simply
// truncated (a controller record, an archive entry typed too long).
QString fit(const QString& text, std::size_t capacity);

QString statusText(Status status);

}  // namespace pstring
