/*
 * Checks StationState's 52-byte file: a flag byte, then a 31-byte name field holding a length byte
 * and 30 characters, then 20 reserved bytes. Loading and saving keep the flag and the name, and
 * write the reserved tail as zeros. A missing, short or damaged file fails to load and leaves
 * closedProperly false, and a name too long for the field stops the save before any file is made.
 */
#include <gtest/gtest.h>

#include "common/stationstate.h"
#include "tests/support/testdirs.h"

using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

TEST(StationState, RoundTripKeepsTheNameFieldAndZeroesTheReservedTail) {
  TempDir dir;
  QByteArray b(52, '\0');
  b[0] = 1;
  // The name fills the whole field: a length byte, then 9 cp1250 letters and 21 ASCII letters.
  const QByteArray name("\x1E" "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF" "abcdefghijklmnopqrstu", 31);
  b.replace(1, 31, name);
  writeFile(dir.path("setpro.dat"), b);
  StationState st;
  ASSERT_TRUE(st.load(dir.path("setpro.dat")));
  EXPECT_TRUE(st.closedProperly);
  EXPECT_EQ(st.chartSettingsName, QString::fromUtf8("ĄĆĘŁŃÓŚŹŻabcdefghijklmnopqrstu"));
  ASSERT_TRUE(st.save(dir.path("out.dat")));
  EXPECT_EQ(readFile(dir.path("out.dat")), b);

  // Non-zero reserved bytes on disk come out as zeros after a save.
  b.replace(32, 20, QByteArray(20, '\x55'));  // reserved bytes are written as zeros
  writeFile(dir.path("setpro.dat"), b);
  ASSERT_TRUE(st.load(dir.path("setpro.dat")));
  st.closedProperly = false;
  ASSERT_TRUE(st.save(dir.path("out.dat")));
  const QByteArray out = readFile(dir.path("out.dat"));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out.mid(1, 31), name);
  EXPECT_EQ(out.mid(32), QByteArray(20, '\0'));
}

TEST(StationState, MissingShortOrDamagedFilesReadAsNotClosedProperly) {
  TempDir dir;
  StationState st;
  // Set to true first, so that false afterwards can only come from load.
  st.closedProperly = true;
  EXPECT_FALSE(st.load(dir.path("setpro.dat")));
  EXPECT_FALSE(st.closedProperly);

  writeFile(dir.path("short.dat"), QByteArray(51, '\1'));
  EXPECT_FALSE(st.load(dir.path("short.dat")));
  EXPECT_FALSE(st.closedProperly);

  QByteArray damaged(52, '\0');
  damaged[0] = 1;
  // A length of 31 is one more than the field's 30 characters.
  damaged[1] = 31;
  writeFile(dir.path("damaged.dat"), damaged);
  QString error;
  EXPECT_FALSE(st.load(dir.path("damaged.dat"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(st.closedProperly);

  st.chartSettingsName = QString(31, 'a');
  // 31 characters do not fit, so save refuses and no file is created.
  EXPECT_FALSE(st.save(dir.path("new.dat")));
  EXPECT_FALSE(QFile::exists(dir.path("new.dat")));
}
