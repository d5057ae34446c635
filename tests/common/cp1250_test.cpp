/*
 * Checks the cp1250 codec against glibc's iconv for every byte value, and that each byte decodes
 * and encodes back to itself. It also checks the Polish letters against bytes written out by hand,
 * and that characters outside the code page are flagged. The pstring tests then write and read a
 * length-prefixed field inside a record, and check that each refusal leaves the record's bytes as
 * they were.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include "common/cp1250.h"
#include "common/pstring.h"

namespace {

// glibc's converter is an independent reference for the table.
QString viaIconv(unsigned char byte, bool* defined) {
  // A new descriptor is opened for each byte and closed after it; the EXPECT records a failure to
  // open without stopping the test.
  iconv_t cd = iconv_open("UTF-8", "CP1250");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  // iconv lowers il and ol and moves ip and op forward as it converts, so op - out afterwards is
  // the number of UTF-8 bytes produced.
  size_t il = 1, ol = sizeof out;
  *defined = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
  iconv_close(cd);
  // For an undefined byte nothing is written, so op equals out and the result is an empty string.
  return QString::fromUtf8(out, static_cast<qsizetype>(op - out));
}

}  // namespace

TEST(Cp1250, EveryDefinedByteAgreesWithIconvAndEveryByteRoundTrips) {
  int defined = 0;
  for (int b = 0; b < 256; ++b) {
    const QByteArray one(1, static_cast<char>(b));
    const QString ours = cp1250::decode(one);
    bool isDefined = false;
    const QString ref = viaIconv(static_cast<unsigned char>(b), &isDefined);
    // Only the bytes iconv can convert are compared with it; the others must still pass the round
    // trip below.
    if (isDefined) {
      ++defined;
      EXPECT_EQ(ours, ref) << "byte " << b;
    }
    bool ok = false;
    // The round trip holds for all 256 bytes, so decode must give even the undefined ones a
    // character that encode turns back into the same byte.
    EXPECT_EQ(cp1250::encode(ours, &ok), one) << "byte " << b;
    EXPECT_TRUE(ok);
  }
  // Without this floor the comparison could pass with no byte checked, for instance when
  // iconv_open failed and every call reported the byte as undefined.
  EXPECT_GE(defined, 251);
}

TEST(Cp1250, PolishLettersMapToTheirBytes) {
  const QString polish = QString::fromUtf8("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
  // The bytes are written out by hand so the expectation does not come from the codec under test;
  // the space stays a space between the two halves.
  const QByteArray expected("\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF");
  EXPECT_EQ(cp1250::encode(polish), expected);
  EXPECT_EQ(cp1250::decode(expected), polish);
}

TEST(Cp1250, CharactersOutsideTheCodePageAreFlagged) {
  bool ok = true;
  // Encoding goes on past a character it cannot map: that one becomes '?' and ok turns false,
  // while 'a' and '€' still get their bytes.
  EXPECT_EQ(cp1250::encode(QString::fromUtf8("a€ж"), &ok), QByteArray("a\x80?"));
  EXPECT_FALSE(ok);
  // canEncode answers the same question without producing any bytes.
  EXPECT_FALSE(cp1250::canEncode(QString::fromUtf8("日本")));
}

TEST(PString, ReadWriteAndRefusals) {
  // Filling the record with 'x' shows every byte that a write touches.
  QByteArray rec(12, 'x');
  // The field is one length byte at offset 1 followed by room for 5 characters, so it covers
  // offsets 1 to 6 of the 12 bytes.
  EXPECT_EQ(pstring::write(&rec, 1, 5, QString::fromUtf8("żółw")), pstring::Status::Ok);
  EXPECT_EQ(rec, QByteArray("x\x04\xBF\xF3\xB3wxxxxxx"));  // bytes after the text stay as they were
  QString t;
  EXPECT_EQ(pstring::read(rec, 1, 5, &t), pstring::Status::Ok);
  EXPECT_EQ(t, QString::fromUtf8("żółw"));

  const QByteArray before = rec;
  // Six characters do not fit the 5-character field.
  EXPECT_EQ(pstring::write(&rec, 1, 5, QStringLiteral("abcdef")), pstring::Status::TooLong);
  EXPECT_EQ(pstring::write(&rec, 1, 5, QString::fromUtf8("ж")), pstring::Status::NotEncodable);
  // Offset 8 plus the length byte plus 5 characters would end at 14, past the 12-byte record.
  EXPECT_EQ(pstring::write(&rec, 8, 5, QStringLiteral("a")), pstring::Status::OutOfRange);
  // None of the three refusals changed a byte.
  EXPECT_EQ(rec, before);

  rec[1] = 9;  // length byte beyond the 5-character field
  EXPECT_EQ(pstring::read(rec, 1, 5, &t), pstring::Status::LengthBeyondField);
  // Even when the length byte is too large, the read still fills t, cut at the field's 5
  // characters.
  EXPECT_EQ(t.size(), 5);
}
