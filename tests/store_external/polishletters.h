#pragma once

#include <QByteArray>
#include <QString>
#include <iterator>

// The Polish letters of the Mazovia code page, written out from its
// definition, with the byte the same letter has in Windows-1250. The tests
// keep their own copy so that a slip in the library's table shows.
namespace polish {

struct Letter {
  unsigned char mazovia;
  const char* utf8;
  unsigned char cp1250;
};

inline constexpr Letter kLetters[] = {
    {0x86, "ą", 0xB9}, {0x8D, "ć", 0xE6}, {0x8F, "Ą", 0xA5}, {0x90, "Ę", 0xCA}, {0x91, "ę", 0xEA}, {0x92, "ł", 0xB3},
    {0x95, "Ć", 0xC6}, {0x98, "Ś", 0x8C}, {0x9C, "Ł", 0xA3}, {0x9E, "ś", 0x9C}, {0xA0, "Ź", 0x8F}, {0xA1, "Ż", 0xAF},
    {0xA2, "ó", 0xF3}, {0xA3, "Ó", 0xD3}, {0xA4, "ń", 0xF1}, {0xA5, "Ń", 0xD1}, {0xA6, "ź", 0x9F}, {0xA7, "ż", 0xBF},
};

// A text of ASCII and Polish letters as a Mazovia file keeps it.
inline QByteArray toMazovia(const QString& text) {
  QByteArray out;
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      out.append(static_cast<char>(c.unicode()));
      continue;
    }
    char byte = '?';  // shows as a mismatch in the comparison that follows
    for (const Letter& l : kLetters)
      if (QString::fromUtf8(l.utf8) == QString(c)) byte = static_cast<char>(l.mazovia);
    out.append(byte);
  }
  return out;
}

}  // namespace polish
