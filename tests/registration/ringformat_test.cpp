/*
 * Checks the ring decoding helpers on bytes built by RingWriter or by hand: bit fields,
 * sign-magnitude values, cycle, header, sample and event records, the fallback of impossible dates
 * to 2000-01-01 00:00, and dump file names. rec16 and rec4 view 16 or 4 bytes at a word index of
 * an image, at 4 bytes per word. A fresh RingWriter's first record is read at word 2048, and the
 * words after the 4-word header at 2052 and 2053.
 */
#include <gtest/gtest.h>

#include "store/registration/dumpfile.h"
#include "store/registration/ringformat.h"
#include "tests/registration/ringwriter.h"

using namespace ring;
using testing_support::RingWriter;

namespace {
std::span<const std::uint8_t, 16> rec16(const QByteArray& image, int word) {
  // The caller must choose a word that leaves 16 bytes inside the image.
  return std::span<const std::uint8_t, 16>(reinterpret_cast<const std::uint8_t*>(image.constData()) + 4 * word, 16);
}
std::span<const std::uint8_t, 4> rec4(const QByteArray& image, int word) {
  return std::span<const std::uint8_t, 4>(reinterpret_cast<const std::uint8_t*>(image.constData()) + 4 * word, 4);
}
}  // namespace

TEST(RingFormat, BitsAreNumberedFromTheMostSignificantBitOfTheFirstByte) {
  const std::uint8_t r[4] = {0b10100000, 0x00, 0x01, 0xFF};
  // Bit 0 is the top bit of byte 0, and ranges include both ends. Bits 22 to 27 take the last two
  // bits of 0x01 (01), then the top four of 0xFF (1111).
  EXPECT_EQ(bits(r, 0, 2), 0b101u);
  EXPECT_EQ(bits(r, 23, 23), 1u);
  EXPECT_EQ(bits(r, 22, 27), 0b011111u);
  // The top of the 11 bits is the sign. 0x401 is sign plus magnitude 1, so -1. 0x3FF has the sign
  // clear and gives 1023.
  EXPECT_EQ(signMagnitude(0x401, 11), -1);
  EXPECT_EQ(signMagnitude(0x3FF, 11), 1023);
}

TEST(RingFormat, CycleRecordFieldsAndTheControllersCalendar) {
  RingWriter w;
  RingWriter::Cycle c;
  c.phase = 3, c.elapsedHours = 2, c.elapsedMinutes = 15, c.year = 2003, c.month = 2, c.day = 29, c.hour = 23,
  c.minute = 59, c.program = 42, c.cycleRaw = 4, c.interval = 5, c.setHumidity = 99, c.setCore = 300,
  c.setChamber = 511, c.durationHours = 127, c.durationMinutes = 59;
  w.cycle(c);
  const auto d = decodeCycle(rec16(w.image, 2048), QStringLiteral("TYP: pvx050"));
  EXPECT_EQ(d.phase, 3);
  EXPECT_EQ(d.elapsedMs, (2 * 60 + 15) * 60'000LL);
  EXPECT_EQ(d.time.dateTimeText(), "2003-03-01 23:59:00");
  EXPECT_EQ(d.program, 42);
  // For this type text the decoded cycle is cycleRaw plus one (4 gives 5). For the four types in
  // the loop below it equals cycleRaw.
  EXPECT_EQ(d.cycle, 5);
  EXPECT_EQ(d.intervalMinutes, 5);
  EXPECT_EQ(d.setHumidity, 99);
  EXPECT_EQ(d.setCore, 300);
  EXPECT_EQ(d.setChamber, 511);
  EXPECT_EQ(d.setDurationMs, (127 * 60 + 59) * 60'000LL);
  for (const char* oneBased : {"TYP: pvx372", "TYP: pvx084r", "TYP: pvx258r", "TYP: pvx093r"})
    EXPECT_EQ(decodeCycle(rec16(w.image, 2048), oneBased).cycle, 4) << oneBased;

  // The year is an offset from 2000, as the last check shows (4 gives 2004, where 29 February
  // exists). Each tuple here has a part out of range or a day the month lacks.
  for (auto [y, m, d2, h, mi] : {std::array{1, 2, 29, 0, 0}, {26, 13, 1, 0, 0}, {26, 4, 31, 0, 0}, {26, 1, 1, 24, 0},
                                 {26, 1, 1, 0, 60}, {26, 0, 0, 0, 0}})
    EXPECT_EQ(recordTime(y, m, d2, h, mi).dateTimeText(), "2000-01-01 00:00:00") << y << "-" << m << "-" << d2;
  EXPECT_EQ(recordTime(4, 2, 29, 6, 30).dateTimeText(), "2004-02-29 06:30:00");
}

TEST(RingFormat, HeaderSampleAndEventWords) {
  RingWriter w;
  w.header(0x1234, "90817263", true);
  w.sample(55, -12, 300);
  w.event(14, 0xAB);
  const auto h = decodeHeader(rec16(w.image, 2048));
  EXPECT_TRUE(h.scaled);
  EXPECT_EQ(h.sequence, 0x1234);
  EXPECT_EQ(h.productId, "90817263");
  const auto s = decodeSample(rec4(w.image, 2052));
  EXPECT_EQ(s.humidity, 55);
  // The raw temperature fields come back undecoded, so the test applies the 11-bit sign-magnitude
  // rule itself.
  EXPECT_EQ(signMagnitude(static_cast<std::uint32_t>(s.coreRaw), 11), -12);
  EXPECT_EQ(signMagnitude(static_cast<std::uint32_t>(s.chamberRaw), 11), 300);
  const auto e = decodeEvent(rec4(w.image, 2053));
  EXPECT_EQ(e.code, 14);
  EXPECT_EQ(e.detail, 0xAB);

  QByteArray odd(16, '\0');
  odd[0] = static_cast<char>(0xA0);
  for (int i = 8; i < 16; ++i) odd[i] = static_cast<char>(i == 9 ? 10 : 7);  // a byte above 9 counts as 0
  // Bytes 8 to 15 give the digits in order, so 7, 10, 7, 7, 7, 7, 7, 7 reads 70777777.
  EXPECT_EQ(decodeHeader(rec16(odd, 0)).productId, "70777777");
}

TEST(DumpFile, NameCarriesTimeAndController) {
  const auto t = *DateTime::fromParts(2004, 3, 17, 14, 25, 6);
  // The name joins the date, the hhmmss time and the controller between underscores.
  // controllerOfDumpFile reads that number back even from a full path, and gives nothing when the
  // underscore part is missing or is not a number.
  EXPECT_EQ(registration::dumpFileName(t, 3), "2004-03-17 142506_3_.log");
  EXPECT_EQ(registration::controllerOfDumpFile("/var/kwz/2004-03-17 142506_137_.log"), 137);
  EXPECT_FALSE(registration::controllerOfDumpFile("2004-03-17 142506.log").has_value());
  EXPECT_FALSE(registration::controllerOfDumpFile("a_x_.log").has_value());
}
