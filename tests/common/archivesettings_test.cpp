/*
 * Tests the loading and saving of the archiver's binary settings file. The file has a fixed part
 * of length-prefixed CP1250 texts, flag bytes and little-endian 32-bit integers. Three counted
 * lists follow it: files, tables and conditions, with fixed-size entries. archiverFile fills a
 * buffer with seeded random bytes and writes known fields over it, so a byte-exact save proves
 * that untouched bytes survive. The tests cover a round trip with edited lists, malformed files
 * that are refused without changing the object, texts too long for their field, and
 * ArchiveSettingsMainPart, which only rewrites bytes below 717 of an existing file.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QtEndian>

#include "common/archivesettings.h"
#include "common/cp1250.h"
#include "tests/support/testdirs.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Nineteen characters, each a single byte in CP1250, so polishText(n) encodes to exactly n bytes.
const QString kPolish = QString::fromUtf8("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");

// Repeats the sample until it is long enough, then cuts it. For example, n = 20 gives 19 + 19 = 38
// characters, cut to 20.
QString polishText(int n) {
  QString s;
  while (s.size() < n) s += kPolish;
  return s.left(n);
}

// Writes a length byte, then the encoded text. replace with equal lengths overwrites in place, so
// the buffer size never changes.
void putText(QByteArray* b, int at, const QString& text) {
  const QByteArray t = cp1250::encode(text);
  (*b)[at] = static_cast<char>(t.size());
  b->replace(at + 1, t.size(), t);
}

void putInt(QByteArray* b, int at, std::int32_t v) { qToLittleEndian(v, b->data() + at); }

// A file as the archiver writes it, with random padding everywhere a text
// leaves room, so that a byte-exact round trip means every byte was kept.
QByteArray archiverFile(int files = 2, int tables = 3, int conditions = 1) {
  // A fixed seed makes every call produce the same bytes. The refusal cases rely on this when they
  // cut or patch separate copies.
  QRandomGenerator rng(7);
  // The fixed part, then 12 bytes for three 4-byte counts, then one entry for each list item; the
  // defaults give 6 entries.
  const int size = archfile::kFixedSize + 12 + (files + tables + conditions) * archfile::kEntrySize;
  QByteArray b(size, '\0');
  for (auto& c : b) c = static_cast<char>(rng.bounded(256));
  // 250 characters plus the length byte fill bytes 0 to 250, so the next text starts at 251.
  // Likewise 251 + 251 = 502, where the flags and integers begin.
  putText(&b, 0, polishText(250));
  putText(&b, 251, QStringLiteral("/srv/archiwum"));
  b[502] = 1;
  b[503] = 0;
  putInt(&b, 504, 90);
  b[508] = 1;
  putInt(&b, 509, 10);
  putInt(&b, 513, 5);
  // A 199-character text at 517 ends at 517 + 1 + 199 = 717, the boundary of the main part.
  putText(&b, 517, polishText(199));
  b[717] = 1;
  putText(&b, 718, polishText(20));
  // The texts at 739, 760 and 781 are 21 bytes apart, which leaves the bytes from 802 on as random
  // padding.
  putText(&b, 739, QStringLiteral("pro_main.db"));
  putText(&b, 760, QStringLiteral("ind_data"));
  putText(&b, 781, QStringLiteral("DataGodzina"));
  int pos = archfile::kFixedSize;
  for (int n : {files, tables, conditions}) {
    putInt(&b, pos, n);
    pos += 4;
    // Each list's first entry has 249 characters, one fewer than the 250 that the save test
    // refuses.
    for (int i = 0; i < n; ++i, pos += archfile::kEntrySize) putText(&b, pos, i == 0 ? polishText(249) : QString("e%1").arg(i));
  }
  return b;
}

}  // namespace

TEST(ArchiveSettings, WholeFileRoundTripsByteForByte) {
  TempDir dir;
  const QByteArray original = archiverFile();
  writeFile(dir.path("arch_set.dat"), original);
  ArchiveSettings s;
  QString error;
  ASSERT_TRUE(s.load(dir.path("arch_set.dat"), &error)) << error.toStdString();
  EXPECT_EQ(s.programDir, polishText(250));
  EXPECT_EQ(s.daysToKeep, 90);
  EXPECT_EQ(s.minRemaining, 10);
  EXPECT_EQ(s.minArchived, 5);
  EXPECT_TRUE(s.move);
  EXPECT_EQ(s.databaseDir, polishText(199));
  EXPECT_EQ(s.processDateField, "DataGodzina");
  EXPECT_EQ(s.files.size(), 2);
  EXPECT_EQ(s.tables, (QStringList{polishText(249), "e1", "e2"}));
  ASSERT_TRUE(s.save(dir.path("out.dat")));
  // The saved file equals the input byte for byte, padding included.
  EXPECT_EQ(readFile(dir.path("out.dat")), original);

  // Edited lists keep their place in the file and grow or shrink it.
  s.tables.append(QStringLiteral("oper.db"));
  s.conditions.clear();
  ASSERT_TRUE(s.save(dir.path("out.dat")));
  ArchiveSettings again;
  ASSERT_TRUE(again.load(dir.path("out.dat")));
  EXPECT_EQ(again.tables.last(), "oper.db");
  EXPECT_TRUE(again.conditions.isEmpty());
  // Changing list sizes moves only what follows the fixed part. The 716 bytes from 802 are still
  // the original padding.
  EXPECT_EQ(again.reserved, original.mid(802, 716));
}

TEST(ArchiveSettings, BadFilesAreRefusedAndLeaveTheSettingsAlone) {
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  QByteArray countTooBig = archiverFile(0, 0, 0);
  // The count of tables says 1, but no entry bytes follow it.
  putInt(&countTooBig, archfile::kFixedSize + 4, 1);  // one table entry promised, none there
  QByteArray negative = archiverFile(0, 0, 0);
  putInt(&negative, archfile::kFixedSize, -1);
  QByteArray hugeCount = archiverFile(0, 0, 0);
  putInt(&hugeCount, archfile::kFixedSize + 8, 0x7FFFFFFF);
  QByteArray badLength = archiverFile();
  // 200 bytes from 518 would run past 717 into the next field.
  badLength[517] = static_cast<char>(200);  // database directory holds 199
  for (const Case& c : {Case{"short fixed part", archiverFile().left(1517)}, Case{"count past end", countTooBig},
                        Case{"negative count", negative}, Case{"huge count", hugeCount},
                        Case{"no list counts", archiverFile().left(archfile::kFixedSize + 2)},
                        Case{"length byte", badLength}}) {
    TempDir dir;
    writeFile(dir.path("arch_set.dat"), c.bytes);
    ArchiveSettings s;
    // A sentinel value: every failed load must leave it unchanged.
    s.programDir = QStringLiteral("keep");
    QString error;
    EXPECT_FALSE(s.load(dir.path("arch_set.dat"), &error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
    EXPECT_EQ(s.programDir, "keep") << c.what;
  }
}

TEST(ArchiveSettings, TextsTooLongForTheirFieldsAreRefusedWithoutWriting) {
  TempDir dir;
  ArchiveSettings s;
  // A 250-character file entry is too long for its entry, so save fails and no file is created.
  s.files = {QString(250, 'a')};
  QString error;
  EXPECT_FALSE(s.save(dir.path("arch_set.dat"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.path("arch_set.dat")));
}

TEST(ArchiveSettingsMainPart, ReadsItsFieldsAndPatchesOnlyBytesBelow717) {
  TempDir dir;
  const QString path = dir.path("arch_set.dat");
  const QByteArray original = archiverFile();
  writeFile(path, original);
  ArchiveSettingsMainPart m;
  ASSERT_TRUE(m.load(path));
  EXPECT_EQ(m.programDir, polishText(250));
  EXPECT_EQ(m.daysToKeep, 90);
  EXPECT_TRUE(m.roundToMonth);
  EXPECT_TRUE(m.askBeforeRun);
  EXPECT_EQ(m.dataDirName, polishText(20));

  // Saving the values just loaded rewrites the same bytes.
  ASSERT_TRUE(m.save(path));  // unchanged values: the file is unchanged
  EXPECT_EQ(readFile(path), original);

  m.programDir = QStringLiteral("/opt/kwz");
  m.archiveDir = polishText(250);
  m.daysToKeep = 30;
  m.roundToMonth = false;
  m.databaseDir = QStringLiteral("./DANE");
  ASSERT_TRUE(m.save(path));
  const QByteArray after = readFile(path);
  ASSERT_EQ(after.size(), original.size());
  // Nothing from 717 on changes, and neither do bytes 502-503 or the two integers at 509-516,
  // which the main part does not write.
  EXPECT_EQ(after.mid(717), original.mid(717));
  EXPECT_EQ(after.mid(502, 2), original.mid(502, 2));
  EXPECT_EQ(after.mid(509, 8), original.mid(509, 8));
  ArchiveSettings whole;
  ASSERT_TRUE(whole.load(path));
  EXPECT_EQ(whole.programDir, "/opt/kwz");
  EXPECT_EQ(whole.archiveDir, polishText(250));
  EXPECT_EQ(whole.daysToKeep, 30);
  EXPECT_FALSE(whole.roundToMonth);
  EXPECT_EQ(whole.databaseDir, "./DANE");
  // minRemaining, at 509, still reads 10 after the main part's save.
  EXPECT_EQ(whole.minRemaining, 10);
}

TEST(ArchiveSettingsMainPart, NeverCreatesOrExtendsTheFile) {
  TempDir dir;
  const QString path = dir.path("arch_set.dat");
  ArchiveSettingsMainPart m;
  m.programDir = QStringLiteral("/opt/kwz");
  QString error;
  // Saving needs an existing file, so a missing file is neither created nor read.
  EXPECT_FALSE(m.save(path, &error));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(m.load(path));

  // 700 bytes end before 717, so the save is refused and the file is left as it was.
  writeFile(path, QByteArray(700, '\0'));  // too short even for the written range
  EXPECT_FALSE(m.save(path));
  EXPECT_EQ(readFile(path), QByteArray(700, '\0'));

  // 720 bytes cover everything that is written, so the save works and keeps the size. Loading
  // still fails, because the file is shorter than the full layout.
  writeFile(path, QByteArray(720, '\0'));  // enough to write, too short to read
  EXPECT_FALSE(m.load(path));
  ASSERT_TRUE(m.save(path));
  EXPECT_EQ(readFile(path).size(), 720);
}
