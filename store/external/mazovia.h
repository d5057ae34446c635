#pragma once

#include <QByteArray>
#include <QString>
#include <span>

// The Mazovia code page: the Polish DOS standard in which older product
// databases were kept. It is code page 437 with eighteen positions given to
// the Polish letters, so decoding it needs no more than one table.
namespace mazovia {

struct PolishLetter {
  unsigned char mazovia;  // the byte in a Mazovia file
  unsigned char cp1250;   // the same letter in Windows code page 1250
  char16_t unicode;
};

// The eighteen Polish letters, in the order of their Mazovia bytes.
std::span<const PolishLetter> polishLetters();

// Every byte decodes to one character: 0x00-0x7F as ASCII, the Polish
// letters as above, every other upper byte as code page 437 shows it.
QString decode(const QByteArray& bytes);

}  // namespace mazovia
