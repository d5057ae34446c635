#pragma once

#include <QByteArray>
#include <QString>
#include <span>

// Windows code page 1250: the encoding of every text inside the station
// files and the controller records. Inside the program texts are QString.
namespace codepage {

// Decodes a single-byte code page whose lower half is ASCII; `high` gives
// the characters of bytes 0x80..0xFF.
QString decode(const QByteArray& bytes, std::span<const char16_t, 128> high);

}  // namespace codepage

namespace cp1250 {

// Every byte decodes to one character; the five bytes that the code page
// leaves undefined decode to the C1 control of the same value, so any byte
// string survives a decode/encode round trip unchanged.
QString decode(const QByteArray& bytes);

// Characters that the code page cannot hold become '?' and clear *ok.
QByteArray encode(const QString& text, bool* ok = nullptr);

bool canEncode(const QString& text);

}  // namespace cp1250
