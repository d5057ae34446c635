/*
 * Tests reading a product table that another system keeps, as a dBase (.dbf) or Paradox (.db)
 * file, through ExternalProductBase. Fixture writers build each table from columns and rows whose
 * text is encoded in Mazovia or Windows-1250. Each test then opens the file with a coding, chooses
 * the identifier, name, month and year fields by name with selectFields, and reads with next or
 * readAll, in that order. Parameterised suites run every case in both formats, and the coding
 * suite also in both codings. Other tests cover files that are refused, deleted dBase records, and
 * settings taken from the station record.
 */
#include "store/external/externalproductbase.h"

#include <gtest/gtest.h>

#include <QFile>

#include "common/cp1250.h"
#include "common/stationsettings.h"
#include "tests/store_external/fixturetables.h"
#include "tests/store_external/polishletters.h"
#include "tests/support/testdirs.h"

using fixture::Column;
using fixture::Row;
using testing_support::TempDir;

namespace {

enum class Format { Dbf, Paradox };

// The fixture writers and the test that capitalises the extension both rely on this suffix
// matching the format.
const char* suffixOf(Format f) { return f == Format::Dbf ? ".dbf" : ".db"; }

// The product table as the other system keeps it. The two formats hold the
// identifier and the month as numbers and differ in the year (a number in
// dBase, text in Paradox), so that both kinds of field are read.
QList<Column> productColumns(Format f) {
  // Only the dBase columns give a width and decimals for numbers. The Paradox number fields carry
  // no width, and its year is a 4-character text field.
  if (f == Format::Dbf) return {{"ID", 'N', 8, 0}, {"NAZWA", 'C', 40}, {"MIESIAC", 'N', 2, 0}, {"ROK", 'N', 4, 0}};
  return {{"ID", 'N'}, {"NAZWA", 'A', 40}, {"MIESIAC", 'S'}, {"ROK", 'A', 4}};
}

bool writeTable(Format f, const QString& path, const QList<Column>& columns, const QList<Row>& rows) {
  return f == Format::Dbf ? fixture::writeDbf(path, columns, rows) : fixture::writeParadox(path, columns, rows);
}

// These names differ in case from the upper-case names in the file, and every read test passes
// through them. That shows selectFields matches names without regard to case.
const ExternalFieldNames kFields{"id", "Nazwa", "miesiac", "ROK"};  // names as an operator types them

struct Product {
  const char* id;
  const char* name;  // UTF-8
  const char* month;
  const char* year;
};

// The third product has a short identifier and an empty month, so a number field read as empty
// text is covered. Every name holds Polish letters, so a wrong coding shows up in the name.
const Product kProducts[] = {
    {"12340001", "Szynka wędzona", "3", "2005"},
    {"12350002", "Zażółć gęślą jaźń", "11", "2004"},
    {"7", "ĄĆĘŁŃÓŚŹŻ", "", "2006"},  // a month left empty
};

QByteArray encoded(const QString& text, ExternalCoding coding) {
  // ExternalCoding::None means the Windows-1250 encoding here, matching the "_Cp1250" suffix in
  // the test names further down.
  return coding == ExternalCoding::Mazovia ? polish::toMazovia(text) : cp1250::encode(text);
}

QList<Row> productRows(ExternalCoding coding) {
  QList<Row> rows;
  // Only the name is encoded. The identifier, month and year are ASCII digits, so they read the
  // same in either coding.
  for (const Product& p : kProducts) rows << Row{p.id, encoded(QString::fromUtf8(p.name), coding), p.month, p.year};
  return rows;
}

class ExternalBaseFormat : public ::testing::TestWithParam<Format> {
 protected:
  // Each test in the suite gets its own TempDir, so the default file name "wyroby" with the
  // format's suffix never collides between tests.
  QString path(const QString& base = QStringLiteral("wyroby")) const { return dir_.path(base + suffixOf(GetParam())); }
  TempDir dir_;
};

// Each test of this suite is run for each of the four pairings of format and coding from
// INSTANTIATE_TEST_SUITE_P below.
class ExternalBaseCoding : public ::testing::TestWithParam<std::tuple<Format, ExternalCoding>> {};

}  // namespace

TEST_P(ExternalBaseCoding, ReadsEveryProductWithItsPolishLetters) {
  const auto [format, coding] = GetParam();
  TempDir dir;
  const QString file = dir.path(QStringLiteral("wyroby") + suffixOf(format));
  ASSERT_TRUE(writeTable(format, file, productColumns(format), productRows(coding)));

  QString error;
  auto base = ExternalProductBase::open(file, coding, &error);
  ASSERT_TRUE(base) << error.toStdString();
  // The names come back as stored in the file, in upper case and in column order, whatever case
  // kFields uses.
  EXPECT_EQ(base->fieldNames(), QStringList({"ID", "NAZWA", "MIESIAC", "ROK"}));
  EXPECT_EQ(base->recordCount(), 3);
  // readAll is only called once the fields are chosen. Without this step there is nothing to read
  // (see AFieldTheTableLacksIsNamedInTheMessage).
  ASSERT_TRUE(base->selectFields(kFields, &error)) << error.toStdString();

  const auto products = base->readAll(&error);
  ASSERT_TRUE(products) << error.toStdString();
  ASSERT_EQ(products->size(), 3);
  // Products come back in the order they were written, so index i of the result matches
  // kProducts[i].
  for (int i = 0; i < 3; ++i) {
    const ExternalProduct& got = (*products)[i];
    EXPECT_EQ(got.id, QString::fromUtf8(kProducts[i].id));
    EXPECT_EQ(got.name, QString::fromUtf8(kProducts[i].name));
    EXPECT_EQ(got.month, QString::fromUtf8(kProducts[i].month));
    EXPECT_EQ(got.year, QString::fromUtf8(kProducts[i].year));
  }

  // A second pass reads the same again: the month refill and the name
  // lookups each walk the table.
  const auto again = base->readAll(&error);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 3);
  EXPECT_EQ(again->front().name, QStringLiteral("Szynka wędzona"));
}

TEST_P(ExternalBaseCoding, TheOtherCodingGivesOtherLetters) {
  // The setting decides: a Mazovia file read as Windows-1250 does not come
  // out right, which is how an operator sees that the setting is wrong.
  const auto [format, coding] = GetParam();
  TempDir dir;
  const QString file = dir.path(QStringLiteral("wyroby") + suffixOf(format));
  ASSERT_TRUE(writeTable(format, file, productColumns(format), productRows(coding)));
  // Mazovia is swapped with Windows-1250 and the other way round, so the file is always read with
  // the coding it was not written in.
  const ExternalCoding other = coding == ExternalCoding::Mazovia ? ExternalCoding::None : ExternalCoding::Mazovia;
  QString error;
  auto base = ExternalProductBase::open(file, other, &error);
  ASSERT_TRUE(base && base->selectFields(kFields, &error)) << error.toStdString();
  ExternalProduct p;
  // Two calls to next leave p holding the second product, the one whose name has the most Polish
  // letters.
  ASSERT_TRUE(base->next(&p, &error));
  ASSERT_TRUE(base->next(&p, &error));
  EXPECT_NE(p.name, QStringLiteral("Zażółć gęślą jaźń"));
  // Only the letters change, not their count: each encoded byte still gives one character, which
  // the equal lengths confirm.
  EXPECT_EQ(p.name.size(), QStringLiteral("Zażółć gęślą jaźń").size());
}

INSTANTIATE_TEST_SUITE_P(Formats, ExternalBaseCoding,
                         ::testing::Combine(::testing::Values(Format::Dbf, Format::Paradox),
                                            ::testing::Values(ExternalCoding::None, ExternalCoding::Mazovia)),
                         [](const auto& info) {
                           // Test names come out as, for example, Dbf_Mazovia or Paradox_Cp1250.
                           return std::string(std::get<0>(info.param) == Format::Dbf ? "Dbf" : "Paradox") +
                                  (std::get<1>(info.param) == ExternalCoding::Mazovia ? "_Mazovia" : "_Cp1250");
                         });

TEST_P(ExternalBaseFormat, AnEmptyTableHasNoProducts) {
  ASSERT_TRUE(writeTable(GetParam(), path(), productColumns(GetParam()), {}));
  QString error;
  auto base = ExternalProductBase::open(path(), ExternalCoding::None, &error);
  ASSERT_TRUE(base && base->selectFields(kFields, &error)) << error.toStdString();
  EXPECT_EQ(base->recordCount(), 0);
  const auto products = base->readAll(&error);
  ASSERT_TRUE(products);
  EXPECT_TRUE(products->isEmpty());
  // An empty table is not an error: the list is empty and no message is set.
  EXPECT_TRUE(error.isEmpty());
}

TEST_P(ExternalBaseFormat, AFieldTheTableLacksIsNamedInTheMessage) {
  ASSERT_TRUE(writeTable(GetParam(), path(), productColumns(GetParam()), productRows(ExternalCoding::None)));
  struct Case {
    ExternalFieldNames names;
    QString missing;
  };
  // Each case renames exactly one of the four fields to a name the file lacks, and the message
  // must name that field.
  const Case cases[] = {
      {{"KOD", "NAZWA", "MIESIAC", "ROK"}, "KOD"},
      {{"ID", "OPIS", "MIESIAC", "ROK"}, "OPIS"},
      {{"ID", "NAZWA", "MSC", "ROK"}, "MSC"},
      {{"ID", "NAZWA", "MIESIAC", "ROK_PROD"}, "ROK_PROD"},
  };
  for (const Case& c : cases) {
    QString error;
    auto base = ExternalProductBase::open(path(), ExternalCoding::None, &error);
    ASSERT_TRUE(base) << error.toStdString();
    EXPECT_FALSE(base->selectFields(c.names, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Brak pola \"") + c.missing + QStringLiteral("\"")))
        << error.toStdString();
    // The message also lists the file's own fields, so an operator can correct the name.
    EXPECT_TRUE(error.contains(QStringLiteral("Pola w pliku: ID, NAZWA, MIESIAC, ROK"))) << error.toStdString();
    // Without fields chosen there is nothing to read, and no crash.
    ExternalProduct p;
    // After a failed selection no field is chosen, so next must fail with a message rather than
    // read.
    EXPECT_FALSE(base->next(&p, &error));
    EXPECT_FALSE(error.isEmpty());
  }
}

TEST_P(ExternalBaseFormat, IdentifierAndNameMustBeNamedMonthAndYearMayNot) {
  ASSERT_TRUE(writeTable(GetParam(), path(), productColumns(GetParam()), productRows(ExternalCoding::None)));
  QString error;
  auto base = ExternalProductBase::open(path(), ExternalCoding::None, &error);
  ASSERT_TRUE(base);
  // An empty identifier name is refused, with a message naming the setting ("Nazwa pola ID").
  EXPECT_FALSE(base->selectFields({"", "NAZWA", "", ""}, &error));
  EXPECT_EQ(error, QStringLiteral("Nie podano nazwy pola zewnętrznej bazy wyrobów (\"Nazwa pola ID\")."));
  // A name of only spaces counts as not given, just like an empty one.
  EXPECT_FALSE(base->selectFields({"ID", "  ", "", ""}, &error));
  EXPECT_EQ(error, QStringLiteral("Nie podano nazwy pola zewnętrznej bazy wyrobów (\"Nazwa pola z nazwą\")."));

  // Spaces around a name are trimmed. Month and year may stay empty, and their values are then
  // read as empty text.
  ASSERT_TRUE(base->selectFields({" ID ", "NAZWA", "", ""}, &error)) << error.toStdString();
  ExternalProduct p;
  ASSERT_TRUE(base->next(&p, &error));
  EXPECT_EQ(p.id, QStringLiteral("12340001"));
  EXPECT_TRUE(p.month.isEmpty());
  EXPECT_TRUE(p.year.isEmpty());
}

TEST_P(ExternalBaseFormat, AFieldOfAnUnreadableTypeIsRefused) {
  // Each format gets a second column of a type the reader refuses; the identifier column stays
  // readable so only OPIS fails.
  const QList<Column> columns = GetParam() == Format::Dbf ? QList<Column>{{"ID", 'N', 8, 0}, {"OPIS", 'M', 10}}
                                                          : QList<Column>{{"ID", 'N'}, {"OPIS", 'D'}};
  // The one row gives only "1" and an empty cell, since the test fails at field selection, before
  // any record is read.
  ASSERT_TRUE(writeTable(GetParam(), path(), columns, {{"1", ""}}));
  QString error;
  auto base = ExternalProductBase::open(path(), ExternalCoding::None, &error);
  ASSERT_TRUE(base) << error.toStdString();
  EXPECT_FALSE(base->selectFields({"ID", "OPIS", "", ""}, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Pole \"OPIS\" zewnętrznej bazy wyrobów ma typ, którego program nie")))
      << error.toStdString();
}

TEST_P(ExternalBaseFormat, TheExtensionMayBeInCapitals) {
  // For example "WYROBY.DBF" or "WYROBY.DB". The mixed form below capitalises only the first
  // letter of the name and of the extension.
  const QString upper = dir_.path(QStringLiteral("WYROBY") + QString::fromLatin1(suffixOf(GetParam())).toUpper());
  const QString mixed =
      dir_.path(GetParam() == Format::Dbf ? QStringLiteral("Wyroby.Dbf") : QStringLiteral("Wyroby.Db"));
  for (const QString& file : {upper, mixed}) {
    ASSERT_TRUE(writeTable(GetParam(), file, productColumns(GetParam()), productRows(ExternalCoding::None)));
    QString error;
    auto base = ExternalProductBase::open(file, ExternalCoding::None, &error);
    ASSERT_TRUE(base && base->selectFields(kFields, &error)) << file.toStdString() << error.toStdString();
    const auto products = base->readAll(&error);
    ASSERT_TRUE(products);
    EXPECT_EQ(products->size(), 3);
  }
}

TEST_P(ExternalBaseFormat, AnEmptyOrForeignFileIsRefusedWithAMessage) {
  // One case is an empty file; the other is 60 bytes of plain text lines. Both are refused with
  // the same message.
  const QList<QByteArray> contents = {QByteArray(), QByteArray("to nie jest tabela\r\n").repeated(3)};
  for (const QByteArray& bytes : contents) {
    testing_support::writeFile(path(), bytes);
    QString error;
    EXPECT_FALSE(ExternalProductBase::open(path(), ExternalCoding::None, &error));
    EXPECT_EQ(error, QStringLiteral("Nie można otworzyć pliku zewnętrznej bazy wyrobów: ") + path() +
                         QStringLiteral("\r\nPlik jest uszkodzony albo nie jest tabelą dBase lub Paradox."));
  }
}

TEST_P(ExternalBaseFormat, AFileCutOffInsideARecordEndsWithAReadErrorNotACrash) {
  ASSERT_TRUE(writeTable(GetParam(), path(), productColumns(GetParam()), productRows(ExternalCoding::None)));
  // Cut the file a few bytes into the second product's name: the header
  // still promises three records.
  QByteArray bytes = testing_support::readFile(path());
  // The file was written with ExternalCoding::None, so the name is searched for in its
  // Windows-1250 bytes.
  const qsizetype second = bytes.indexOf(cp1250::encode(QString::fromUtf8(kProducts[1].name)));
  ASSERT_GT(second, 0);
  // Three bytes into the second record's name: the first record is whole and the second is cut
  // short.
  bytes.truncate(second + 3);
  testing_support::writeFile(path(), bytes);

  QString error;
  auto base = ExternalProductBase::open(path(), ExternalCoding::None, &error);
  ASSERT_TRUE(base && base->selectFields(kFields, &error)) << error.toStdString();
  ExternalProduct p;
  ASSERT_TRUE(base->next(&p, &error));
  EXPECT_EQ(p.id, QStringLiteral("12340001"));
  EXPECT_FALSE(base->next(&p, &error));
  // Records are counted from 1 in the message, so the damaged second record is "rekordu 2".
  EXPECT_EQ(error, QStringLiteral("Błąd odczytu rekordu 2 zewnętrznej bazy wyrobów: ") + path());
  // After a read error the base stays failed: neither next nor readAll returns data again.
  EXPECT_FALSE(base->next(&p, &error));  // nothing is read past the damage
  EXPECT_FALSE(base->readAll(&error));
  EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, ExternalBaseFormat, ::testing::Values(Format::Dbf, Format::Paradox),
                         [](const auto& info) { return std::string(info.param == Format::Dbf ? "Dbf" : "Paradox"); });

TEST(ExternalBase, AMissingFileAnUnknownKindOrNoPathIsRefused) {
  TempDir dir;
  testing_support::writeFile(dir.path("wyroby.txt"), "ID;NAZWA\r\n1;Szynka\r\n");
  struct Case {
    QString path;
    QString error;
  };
  // The five cases are: a missing .dbf, a missing .db, an existing file with another extension, a
  // directory, and a path of only spaces. Each gets its own message.
  const Case cases[] = {
      {dir.path("brak.dbf"), QStringLiteral("Brak pliku zewnętrznej bazy wyrobów: ") + dir.path("brak.dbf")},
      {dir.path("brak.db"), QStringLiteral("Brak pliku zewnętrznej bazy wyrobów: ") + dir.path("brak.db")},
      {dir.path("wyroby.txt"), QStringLiteral("Nieznany rodzaj pliku zewnętrznej bazy wyrobów: ") +
                                   dir.path("wyroby.txt") +
                                   QStringLiteral("\r\nObsługiwane są pliki dBase (.dbf) i Paradox (.db).")},
      {dir.path(), QStringLiteral("To nie jest plik zewnętrznej bazy wyrobów: ") + dir.path()},
      {QStringLiteral("  "), QStringLiteral("Nie podano pliku zewnętrznej bazy wyrobów.")},
  };
  for (const Case& c : cases) {
    QString error;
    // The coding plays no part in these refusals, since none of the files is read.
    EXPECT_FALSE(ExternalProductBase::open(c.path, ExternalCoding::Mazovia, &error)) << c.path.toStdString();
    EXPECT_EQ(error, c.error);
  }
}

TEST(ExternalBase, DeletedDbaseRecordsAreSkipped) {
  TempDir dir;
  const QString file = dir.path("wyroby.dbf");
  // The last argument marks records 0 and 2 as deleted, leaving only the second product.
  ASSERT_TRUE(fixture::writeDbf(file, productColumns(Format::Dbf), productRows(ExternalCoding::None), {0, 2}));
  QString error;
  auto base = ExternalProductBase::open(file, ExternalCoding::None, &error);
  ASSERT_TRUE(base && base->selectFields(kFields, &error)) << error.toStdString();
  // recordCount counts the deleted records too, while readAll skips them.
  EXPECT_EQ(base->recordCount(), 3);
  const auto products = base->readAll(&error);
  ASSERT_TRUE(products);
  ASSERT_EQ(products->size(), 1);
  EXPECT_EQ(products->front().id, QStringLiteral("12350002"));
}

TEST(ExternalBase, SettingsComeFromTheStationRecordAndOpenTheBase) {
  TempDir dir;
  const QString file = dir.path("wyroby.db");
  ASSERT_TRUE(fixture::writeParadox(file, productColumns(Format::Paradox), productRows(ExternalCoding::Mazovia)));

  StationSettings station;
  // Each setter returns an empty string when the value is accepted.
  ASSERT_EQ(station.setNumber(StationSettings::ExternalBase, 1), QString());
  ASSERT_EQ(station.setText(StationSettings::ExternalBasePath, file), QString());
  ASSERT_EQ(station.setText(StationSettings::ExternalIdField, "Id"), QString());
  ASSERT_EQ(station.setText(StationSettings::ExternalNameField, "Nazwa"), QString());
  ASSERT_EQ(station.setText(StationSettings::ExternalMonthField, "Miesiac"), QString());
  ASSERT_EQ(station.setText(StationSettings::ExternalYearField, "Rok"), QString());
  // A coding number of 1 becomes ExternalCoding::Mazovia, as the check on s.coding below shows.
  ASSERT_EQ(station.setNumber(StationSettings::ExternalCoding, 1), QString());

  const ExternalBaseSettings s = ExternalBaseSettings::fromStation(station);
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.path, file);
  EXPECT_EQ(s.fields.id, QStringLiteral("Id"));
  EXPECT_EQ(s.fields.name, QStringLiteral("Nazwa"));
  EXPECT_EQ(s.fields.month, QStringLiteral("Miesiac"));
  EXPECT_EQ(s.fields.year, QStringLiteral("Rok"));
  EXPECT_EQ(s.coding, ExternalCoding::Mazovia);

  QString error;
  // This overload takes path, coding and field names from the settings and also chooses the
  // fields. That is why next works here without a call to selectFields.
  auto base = ExternalProductBase::open(s, &error);
  ASSERT_TRUE(base) << error.toStdString();
  ExternalProduct p;
  ASSERT_TRUE(base->next(&p, &error));
  ASSERT_TRUE(base->next(&p, &error));
  // The file was written in Mazovia and the settings name Mazovia, so the Polish letters come back
  // intact.
  EXPECT_EQ(p.name, QStringLiteral("Zażółć gęślą jaźń"));
  EXPECT_EQ(p.month, QStringLiteral("11"));

  // A station without the base: everything empty, nothing opens.
  const ExternalBaseSettings none = ExternalBaseSettings::fromStation(StationSettings());
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.coding, ExternalCoding::None);
  EXPECT_FALSE(ExternalProductBase::open(none, &error));
  // With no path in the settings, opening fails with the same message as a blank path in
  // AMissingFileAnUnknownKindOrNoPathIsRefused.
  EXPECT_EQ(error, QStringLiteral("Nie podano pliku zewnętrznej bazy wyrobów."));
}
