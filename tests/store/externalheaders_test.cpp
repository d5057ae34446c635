#include <gtest/gtest.h>

#include <QtEndian>
#include <functional>

#include "store/external/externalproductbase.h"
#include "tests/store_external/fixturetables.h"
#include "tests/support/testdirs.h"

using fixture::Column;
using fixture::Row;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// One lie told by a table's header, as a patch of a good file's bytes.
struct HeaderLie {
  const char* what;
  std::function<void(QByteArray&)> patch;
};

void putU16(QByteArray& b, int at, int v) { qToLittleEndian<quint16>(static_cast<quint16>(v), b.data() + at); }

const QList<Column> kColumns = {{"ID", 'A', 8}, {"NAZWA", 'A', 40}, {"CENA", 'N'}};
const QList<Row> kRows = {{"12340001", "Szynka", "12.5"}, {"12340002", "Baleron", "8"}};

// Opens the table and reads it whole (every field the fixtures have); the
// error text when either fails.
QString openAndRead(const QString& path, const QString& third = {}) {
  QString error;
  auto base = ExternalProductBase::open(path, ExternalCoding::None, &error);
  if (!base) return error;
  if (!base->selectFields({"ID", "NAZWA", third, {}}, &error)) return error;
  if (!base->readAll(&error)) return error;
  return {};
}

QString refusal(const QString& path) {
  return QStringLiteral("Nie można otworzyć pliku zewnętrznej bazy wyrobów: ") + path +
         QStringLiteral("\r\nPlik jest uszkodzony albo nie jest tabelą dBase lub Paradox.");
}

}  // namespace

// The reader laid the fields one after another in a buffer of the record
// size the header gave, and read each at the sum of the widths before it:
// a record size below the widths had every later value read from past the
// buffer. Such a header, and the others pxlib would take on trust (a chain
// of data blocks that comes back on itself kept the open going for ever),
// are refused before a record is read.
TEST(ExternalBaseHeaders, ParadoxHeadersThatLieAreRefused) {
  const HeaderLie lies[] = {
      {"record size below the fields' widths", [](QByteArray& b) { putU16(b, 0x00, 12); }},
      {"record size beyond a block", [](QByteArray& b) { putU16(b, 0x00, 0xF000); }},
      {"negative field count", [](QByteArray& b) { putU16(b, 0x21, 0xFFFF); }},
      {"header size beyond the file", [](QByteArray& b) { putU16(b, 0x02, 0xF000); }},
      {"an index, not a table", [](QByteArray& b) { b[0x04] = 1; }},
      // pxlib followed this chain for ever.
      {"data blocks in a loop", [](QByteArray& b) { putU16(b, qFromLittleEndian<quint16>(b.constData() + 2), 1); }},
      {"a table behind a password", [](QByteArray& b) { putU16(b, 0x5C, 0x1234); }},
      // pxlib then took the password word from memory it never filled.
      {"a file version pxlib does not know", [](QByteArray& b) { b[0x39] = 14; }},
      // pxlib copied the field's bytes into an 8-byte number on its stack.
      {"a number field wider than a number", [](QByteArray& b) { b[0x78 + 2 * 2 + 1] = 12; }},
  };
  TempDir dir;
  const QString good = dir.path("good.db");
  ASSERT_TRUE(fixture::writeParadox(good, kColumns, kRows));
  ASSERT_EQ(openAndRead(good, "CENA"), QString());
  for (const auto& lie : lies) {
    QByteArray bytes = readFile(good);
    lie.patch(bytes);
    const QString path = dir.path("lie.db");
    writeFile(path, bytes);
    EXPECT_EQ(openAndRead(path, "CENA"), refusal(path)) << lie.what;
  }
}

TEST(ExternalBaseHeaders, DbaseHeadersThatLieAreRefused) {
  const QList<Column> columns = {{"ID", 'C', 8}, {"NAZWA", 'C', 40}};
  const HeaderLie lies[] = {
      {"record length below the fields' widths", [](QByteArray& b) { putU16(b, 10, 20); }},
      {"a field without a width", [](QByteArray& b) { b[32 + 32 + 16] = 0; }},
      {"field descriptors without their terminator", [](QByteArray& b) { b[32 + 2 * 32] = 'X'; }},
      {"header length beyond the file", [](QByteArray& b) { putU16(b, 8, 0xF000); }},
  };
  TempDir dir;
  const QString good = dir.path("good.dbf");
  ASSERT_TRUE(fixture::writeDbf(good, columns, {{"12340001", "Szynka"}, {"12340002", "Baleron"}}));
  ASSERT_EQ(openAndRead(good), QString());
  for (const auto& lie : lies) {
    QByteArray bytes = readFile(good);
    lie.patch(bytes);
    const QString path = dir.path("lie.dbf");
    writeFile(path, bytes);
    EXPECT_EQ(openAndRead(path), refusal(path)) << lie.what;
  }
}
