#include "common/pstring.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr std::size_t kTop = std::numeric_limits<std::size_t>::max();

}  // namespace

// A field must lie inside its record whatever the numbers: an offset or a
// capacity near the top of size_t made offset + capacity + 1 wrap round to a
// small number, the range check passed, and the field was read (or written)
// before the record's start.
TEST(PString, AFieldWhoseEndWrapsRoundIsOutOfRange) {
  const struct {
    std::size_t offset;
    std::size_t capacity;
  } cases[] = {{kTop - 5, 10}, {2, kTop}, {kTop, 0}, {0, kTop - 1}, {10, 0}, {4, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " + " << c.capacity);
    const QByteArray record(
        "\x03"
        "abc"
        "\x02"
        "xy"
        "---",
        10);
    QString text = QStringLiteral("untouched");
    EXPECT_EQ(pstring::read(record, c.offset, c.capacity, &text), pstring::Status::OutOfRange);
    EXPECT_TRUE(text.isEmpty());
    QByteArray written = record;
    EXPECT_EQ(pstring::write(&written, c.offset, c.capacity, QStringLiteral("z")), pstring::Status::OutOfRange);
    EXPECT_EQ(written, record);
  }
  // The last field that fits still reads and writes.
  const QByteArray record(
      "\x03"
      "abc"
      "\x02"
      "xy"
      "---",
      10);
  QString text;
  EXPECT_EQ(pstring::read(record, 4, 5, &text), pstring::Status::Ok);
  EXPECT_EQ(text, QStringLiteral("xy"));
  QByteArray written = record;
  EXPECT_EQ(pstring::write(&written, 4, 5, QStringLiteral("ąbcde")), pstring::Status::Ok);
  EXPECT_EQ(written, QByteArray("\x03"
                                "abc"
                                "\x05"
                                "\xb9"
                                "bcde",
                                10));
}

// One length byte counts at most 255 characters: a longer text in a field
// whose capacity is larger (found by fuzzing: 284 characters were written
// with the length byte 28, and read back as their first 28) is refused and
// leaves the record as it was.
TEST(PString, ATextLongerThanALengthByteCountsIsRefusedWhateverTheCapacity) {
  QByteArray record(400, '-');
  const QByteArray before = record;
  EXPECT_EQ(pstring::write(&record, 1, 300, QString(256, QLatin1Char('a'))), pstring::Status::TooLong);
  EXPECT_EQ(record, before);
  EXPECT_EQ(pstring::fit(QString(300, QLatin1Char('a')), 300).size(), 255);
  ASSERT_EQ(pstring::write(&record, 1, 300, QString(255, QLatin1Char('a'))), pstring::Status::Ok);
  QString back;
  ASSERT_EQ(pstring::read(record, 1, 300, &back), pstring::Status::Ok);
  EXPECT_EQ(back, QString(255, QLatin1Char('a')));
}
