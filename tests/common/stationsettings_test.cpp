/*
 * Checks StationSettings against its kSize-byte record. Its field table must cover the named
 * ranges and no reserved byte. A missing file gives an all-zero record, and a record with random
 * reserved bytes and every field at its largest value is loaded and saved back byte for byte.
 * Setters refuse values that do not fit. A file of the wrong size reads as defaults and is kept
 * aside under a time-stamped name before the save. A length byte past its field is reported by
 * field name, while the record's bytes stay as loaded.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>

#include "common/clock.h"
#include "common/cp1250.h"
#include "common/stationsettings.h"
#include "tests/support/testdirs.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using S = StationSettings;

namespace {

const QString kPolish = QString::fromUtf8("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");

// A text of exactly n characters built from the Polish letters.
QString polishText(int n) {
  QString s;
  while (s.size() < n) s += kPolish;
  // The text is repeated until it is long enough, then cut to exactly n characters.
  return s.left(n);
}

// A record whose every byte is random, then every field given a valid value:
// saving it back must reproduce the file byte for byte.
QByteArray fullRecord() {
  QByteArray b(S::kSize, '\0');
  // The fixed seed gives the same record on every run, so any failure can be repeated.
  QRandomGenerator rng(42);
  for (auto& c : b) c = static_cast<char>(rng.bounded(256));
  S s;
  for (const auto& f : S::fields()) {
    for (int i = 0; i < f.count; ++i) {
      // The entries of one field come one after another, capacity + 1 bytes apart.
      const int at = f.offset + i * (f.capacity + 1);
      if (f.kind == S::Kind::Text || f.kind == S::Kind::TextList) {
        // Each letter is one byte in cp1250, so the encoded text fills the field exactly and its
        // length byte equals the capacity.
        const QByteArray t = cp1250::encode(polishText(f.capacity));
        b[at] = static_cast<char>(t.size());
        b.replace(at + 1, t.size(), t);
      } else {
        // Each number is set to its field's maximum; for a word, the second byte is zeroed so only
        // the first byte carries the value.
        b[at] = static_cast<char>(f.max);
        if (f.kind == S::Kind::Word) b[at + 1] = 0;
      }
    }
  }
  return b;
}

}  // namespace

TEST(StationSettings, FieldTableCoversExactlyTheNamedRangesWithoutOverlap) {
  QByteArray used(S::kSize, '\0');
  for (const auto& f : S::fields()) {
    // size() covers every entry of the field, not just the first.
    ASSERT_LE(f.offset + f.size(), S::kSize) << f.key;
    for (int i = f.offset; i < f.offset + f.size(); ++i) {
      EXPECT_EQ(used[i], 0) << f.key << " overlaps at " << i;
      used[i] = 1;
    }
  }
  // Reserved ranges of the record stay outside every field.
  for (auto [from, to] : {std::pair{0, 1015}, {1770, 1970}, {2182, 2220}, {2675, 2675}, {3180, 6539}})
    for (int i = from; i <= to; ++i) ASSERT_EQ(used[i], 0) << "reserved byte " << i;
  EXPECT_EQ(S::fields().size(), 31u);
}

TEST(StationSettings, MissingFileGivesTheSafeDefaultsAndAFullSizedFileOnSave) {
  TempDir dir;
  S s;
  const auto r = s.load(dir.path("syscnf.dat"));
  EXPECT_EQ(r.status, S::LoadStatus::Missing);
  EXPECT_EQ(s.number(S::BackupMode), 0);
  EXPECT_FALSE(s.flag(S::BackupActive));
  EXPECT_EQ(s.number(S::IdMode), 0);
  EXPECT_FALSE(s.flag(S::NoVerifyAfterBadEnd));    // 0 = verify after a bad end
  EXPECT_FALSE(s.flag(S::NoPortTypeRecognition));  // 0 = recognise the port type
  EXPECT_FALSE(s.flag(S::ExternalBase));
  EXPECT_EQ(s.text(S::NetworkDataDir), "");
  // The OrDefault accessors supply a text for an empty field, while the record itself stays all
  // zeros, as the saved file shows.
  EXPECT_EQ(s.userIdMaskOrDefault(), "XXXXXXXX");
  EXPECT_EQ(s.smokeLabelOrDefault(), "Temp. dymu");
  ASSERT_TRUE(s.save(dir.path("syscnf.dat")));
  EXPECT_EQ(readFile(dir.path("syscnf.dat")), QByteArray(S::kSize, '\0'));
}

TEST(StationSettings, RoundTripIsByteExactWithFullFieldsAndReservedBytes) {
  TempDir dir;
  const QByteArray original = fullRecord();
  writeFile(dir.path("syscnf.dat"), original);
  S s;
  ASSERT_TRUE(s.load(dir.path("syscnf.dat")).ok());
  EXPECT_EQ(s.text(S::BackupDir), polishText(250));
  EXPECT_EQ(s.texts(S::TdzStepNames).size(), 6);
  // Indexes here count from 0, so 5 is the last of the six texts; messages and the command line
  // count from 1.
  EXPECT_EQ(s.text(S::TdzStepNames, 5), polishText(16));
  EXPECT_EQ(s.number(S::BackupHour), 23);
  EXPECT_EQ(s.number(S::IdMode), 2);
  ASSERT_TRUE(s.save(dir.path("out.dat")));
  // The random reserved bytes come out as they went in, so save rewrites only what the fields
  // hold.
  EXPECT_EQ(readFile(dir.path("out.dat")), original);

  // A text set to its maximum survives a save and a new start.
  ASSERT_EQ(s.setText(S::UserIdMask, QStringLiteral("ABCDEFGH")), "");
  ASSERT_EQ(s.setText(S::RegisterNames, polishText(40), 6), "");
  ASSERT_EQ(s.setNumber(S::IdMode, 1), "");
  ASSERT_TRUE(s.save(dir.path("out.dat")));
  S again;
  ASSERT_TRUE(again.load(dir.path("out.dat")).ok());
  EXPECT_EQ(again.text(S::UserIdMask), "ABCDEFGH");
  EXPECT_EQ(again.text(S::RegisterNames, 6), polishText(40));
  EXPECT_EQ(again.number(S::IdMode), 1);
  // Changing fields leaves the reserved bytes 0 to 1015 as they were.
  EXPECT_EQ(readFile(dir.path("out.dat")).mid(0, 1016), original.mid(0, 1016));
}

TEST(StationSettings, ValuesThatDoNotFitAreRefusedAndLeaveTheRecordAlone) {
  S s;
  const QByteArray before = s.bytes();
  // Nine characters are one too many for the 8-character mask.
  EXPECT_NE(s.setText(S::UserIdMask, QStringLiteral("ABCDEFGHI")), "");
  EXPECT_NE(s.setText(S::SmokeLabel, QString::fromUtf8("Дым")), "");
  // Index 7 is one past the last of the 7 register names.
  EXPECT_NE(s.setText(S::RegisterNames, QStringLiteral("x"), 7), "");
  EXPECT_NE(s.setNumber(S::BackupHour, 24), "");
  EXPECT_NE(s.setNumber(S::Autostart, 2), "");
  EXPECT_NE(s.setNumber(S::IdMode, -1), "");
  // A text field refuses a number.
  EXPECT_NE(s.setNumber(S::BackupDir, 1), "");
  EXPECT_EQ(s.bytes(), before);
}

TEST(StationSettings, WrongSizedFilesReadAsDefaultsAndAreKeptAsideBeforeAnOverwrite) {
  // An empty file, one byte short, one byte long, and twice the size.
  for (int size : {0, 6539, 6541, 13080}) {
    TempDir dir;
    const QString path = dir.path("syscnf.dat");
    // leftJustified with truncation either cuts the record or pads it with 'z' to the given size.
    const QByteArray bad = fullRecord().leftJustified(size, 'z', true);
    writeFile(path, bad);
    S s;
    const auto r = s.load(path);
    EXPECT_EQ(r.status, S::LoadStatus::WrongSize) << size;
    EXPECT_TRUE(r.message.contains(QString::number(size))) << r.message.toStdString();
    EXPECT_EQ(s.bytes(), QByteArray(S::kSize, '\0'));

    // The fixed clock makes the name the bad file is kept under known in advance.
    TestClock clock(*DateTime::fromParts(2026, 12, 13, 10, 0, 0));
    ScopedClock scope(&clock);
    ASSERT_TRUE(s.save(path));
    EXPECT_EQ(readFile(path).size(), S::kSize);
    // The original bytes are kept aside under the name with the date and time, before the new file
    // replaces them.
    EXPECT_EQ(readFile(path + ".bad-2026-12-13 100000"), bad) << size;
  }
}

TEST(StationSettings, ALengthByteBeyondItsFieldIsReportedByNameAndNothingElseIsLost) {
  TempDir dir;
  QByteArray b = fullRecord();
  b[S::SmokeLabel] = 17;             // field holds 16 characters
  // Register names sit 41 bytes apart, so this is the third entry, reported counting from 1 as
  // registerNames[3], and 41 is one more than its 40 characters.
  b[S::RegisterNames + 2 * 41] = 41;  // third text of the list
  writeFile(dir.path("syscnf.dat"), b);
  S s;
  const auto r = s.load(dir.path("syscnf.dat"));
  EXPECT_EQ(r.status, S::LoadStatus::DamagedField);
  EXPECT_TRUE(r.message.contains("smokeLabel")) << r.message.toStdString();
  EXPECT_TRUE(r.message.contains("registerNames[3]")) << r.message.toStdString();
  // The damaged text reads cut at the field's 16 characters.
  EXPECT_EQ(s.text(S::SmokeLabel).size(), 16);
  EXPECT_EQ(s.text(S::BackupDir), polishText(250));
  // The loaded record keeps the damaged bytes exactly as they were in the file.
  EXPECT_EQ(s.bytes(), b);
}
