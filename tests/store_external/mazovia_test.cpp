/*
 * Tests the Mazovia decoder against the tests' own copy of the Polish letters. Every other byte is
 * checked against iconv's code page 437. The library's own letter list must match that copy in
 * order.
 */
#include "store/external/mazovia.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

#include "common/cp1250.h"
#include "tests/store_external/polishletters.h"

namespace {

using polish::kLetters;
using polish::Letter;

// Decodes one byte through iconv from IBM437 to UTF-8. The result is the op - out bytes iconv
// wrote into the 8-byte buffer, and a failed open or conversion is recorded as a test failure.
QString cp437ViaIconv(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
  iconv_close(cd);
  return QString::fromUtf8(out, static_cast<qsizetype>(op - out));
}

}  // namespace

// Each decoded letter must also encode on to its Windows-1250 byte with ok set, so a letter the
// encoder cannot take fails here.
TEST(Mazovia, EveryPolishLetterDecodesToItsLetterAndItsWindows1250Byte) {
  for (const Letter& l : kLetters) {
    const QString decoded = mazovia::decode(QByteArray(1, static_cast<char>(l.mazovia)));
    EXPECT_EQ(decoded, QString::fromUtf8(l.utf8)) << "byte " << int(l.mazovia);
    bool ok = false;
    EXPECT_EQ(cp1250::encode(decoded, &ok), QByteArray(1, static_cast<char>(l.cp1250))) << l.utf8;
    EXPECT_TRUE(ok);
  }
  // The library's own list says the same, letter for letter.
  ASSERT_EQ(mazovia::polishLetters().size(), std::size(kLetters));
  for (std::size_t i = 0; i < std::size(kLetters); ++i) {
    EXPECT_EQ(mazovia::polishLetters()[i].mazovia, kLetters[i].mazovia);
    EXPECT_EQ(mazovia::polishLetters()[i].cp1250, kLetters[i].cp1250);
  }
}

TEST(Mazovia, OtherBytesAreAsciiOrCodePage437) {
  std::set<unsigned char> polish;
  for (const Letter& l : kLetters) polish.insert(l.mazovia);
  // All 256 byte values are tried except the Polish ones; a byte below 0x80 must decode to the
  // same code point.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (polish.count(byte)) continue;
    const QString decoded = mazovia::decode(QByteArray(1, static_cast<char>(byte)));
    if (b < 0x80)
      EXPECT_EQ(decoded, QString(QChar(b))) << "byte " << b;
    else
      EXPECT_EQ(decoded, cp437ViaIconv(byte)) << "byte " << b;
  }
}

TEST(Mazovia, DecodesAWholeName) {
  // "Łosoś wędzony" and "ŻÓŁĆ" as a Mazovia file keeps them.
  EXPECT_EQ(mazovia::decode(QByteArray("\x9C"
                                       "oso\x9E w\x91"
                                       "dzony")),
            QStringLiteral("Łosoś wędzony"));
  EXPECT_EQ(mazovia::decode(QByteArray("\xA1\xA3\x9C\x95")), QStringLiteral("ŻÓŁĆ"));
  EXPECT_EQ(mazovia::decode(QByteArray()), QString());
}
