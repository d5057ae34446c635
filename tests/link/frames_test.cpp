// The bytes on the wire: check sums and the request frames of the three framings.
#include "link/frames.h"

#include <gtest/gtest.h>

#include "link/checksums.h"
#include "link/telegramguards.h"
#include "tests/link/qtprint.h"

using namespace kwzlink;

namespace {
// QByteArray::fromHex skips characters that are not hex digits, so expected frames can be written
// with a space between bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
}  // namespace

TEST(Checksums, XorCheckCoversEveryByteAndForcesBit5) {
  // XOR over no bytes is zero, so the result is bit 5 alone, 0x20.
  EXPECT_EQ(xorCheck(QByteArray()), 0x20);
  EXPECT_EQ(xorCheck(hex("01")), 0x21);
  // Bit 5 already set by the bytes stays set; it is never cleared.
  EXPECT_EQ(xorCheck(hex("20")), 0x20);
  // 0x0F ^ 0xF0 gives 0xFF, which already has bit 5 set, so the OR changes nothing.
  EXPECT_EQ(xorCheck(hex("0F F0")), 0xFF);
  // Checks every single-byte input, so bit 5 is set in all 256 results and not just in the samples
  // above.
  for (int b = 0; b < 256; ++b) EXPECT_TRUE(xorCheck(QByteArray(1, static_cast<char>(b))) & 0x20) << b;
}

TEST(Checksums, Crc16OfTheNineDigitsIs4B37SentLowByteFirst) {
  EXPECT_EQ(crc16(QByteArray("123456789")), 0x4B37);
  const QByteArray framed = withCrc(QByteArray("123456789"));
  // withCrc appends the CRC low byte first: 0x4B37 becomes the trailing bytes 37 4B.
  EXPECT_EQ(framed.right(2), hex("374B"));
  EXPECT_TRUE(crcMatches(framed));
  QByteArray damaged = framed;
  // Changing one covered byte ('4' to '0') must break the match.
  damaged[3] = '0';
  EXPECT_FALSE(crcMatches(damaged));
  EXPECT_FALSE(crcMatches(hex("37 4B")));  // nothing covered
}

TEST(MemoryFrameTest, IdentificationRequestOfAddressOne) {
  const MemoryFrame f{1, memcmd::Identify, 0xFF50, 0x0110};
  const QByteArray b = f.bytes();
  ASSERT_EQ(b.size(), 15);
  // The 16-bit fields go high byte first: the address 0xFF50 sits at bytes 7–8 and the count
  // 0x0110 at bytes 12–13; byte 1 is the complement of the address byte.
  EXPECT_EQ(b.left(14), hex("01 FE 0C 00 00 00 00 FF 50 00 00 00 01 10"));
  // The check byte covers the complement byte too.
  std::uint8_t x = 0;
  // The expected check byte is the XOR of all 14 preceding bytes, with bit 5 then forced on.
  for (int i = 0; i < 14; ++i) x ^= static_cast<std::uint8_t>(b[i]);
  EXPECT_EQ(static_cast<std::uint8_t>(b[14]), x | 0x20);
  EXPECT_EQ(f.checkByte(), static_cast<std::uint8_t>(b[14]));
}

TEST(MemoryFrameTest, AddressZeroCarriesFFAsComplement) {
  const QByteArray b = MemoryFrame{0, memcmd::Read, 0x0200, 80}.bytes();
  EXPECT_EQ(static_cast<std::uint8_t>(b[0]), 0x00);
  EXPECT_EQ(static_cast<std::uint8_t>(b[1]), 0xFF);
  EXPECT_EQ(b.mid(7, 2), hex("02 00"));
  // A count of 80 is 0x0050 and is written high byte first as 00 50.
  EXPECT_EQ(b.mid(12, 2), hex("00 50"));
}

TEST(BlockFrameTest, LayoutPerFunction) {
  struct Case {
    const char* what;
    BlockFrame frame;
    QByteArray withoutCrc;
  };
  const QByteArray short4 = hex("AA BB CC DD");
  QByteArray block128(128, '\x11');
  // A and N go out high byte first (N = 128 becomes 00 80); function 0x41 puts its four data bytes
  // where A and N would be, and 0x44 keeps only N's high byte (0x0200 becomes 02).
  const Case cases[] = {
      {"read registers", {3, 4, 0x0200, 128, {}}, hex("03 04 02 00 00 80")},
      {"read block", {3, 0x46, 0, 0, {}}, hex("03 46 00 00 00 00")},
      {"short write: data replace A and N", {3, 0x41, 0x1234, 4, short4}, hex("03 41 AA BB CC DD")},
      {"registration: high byte of N only", {3, 0x44, 0x0100, 0x0200, {}}, hex("03 44 01 00 02")},
      {"128-byte write", {3, 0x43, 0x0010, 0x0100, block128}, hex("03 43 00 10 01") + block128},
  };
  for (const Case& c : cases) {
    const QByteArray b = c.frame.bytes();
    EXPECT_EQ(b.left(b.size() - 2), c.withoutCrc) << c.what;
    EXPECT_TRUE(crcMatches(b)) << c.what;
  }
  // A 0x43 frame is 135 bytes even with no data: 5 header bytes, 128 data bytes and 2 CRC bytes.
  // Function 0x44 gives 5 + 2 = 7, and 0x41 with 4 data bytes gives 2 + 4 + 2 = 8.
  EXPECT_EQ(BlockFrame({3, 0x43, 0, 0, {}}).bytes().size(), 135);
  EXPECT_EQ(BlockFrame({3, 0x44, 0, 0, {}}).bytes().size(), 7);
  EXPECT_EQ(BlockFrame({3, 0x41, 0, 4, short4}).bytes().size(), 8);
}

TEST(PrefixedFrameTest, CarriesItsOwnTotalLength) {
  const PrefixedFrame state{5, 0x46, 0, {}};
  // The fifth byte is the whole frame's length including the two CRC bytes: 5 + 2 = 7 here, and 8
  // + 2 = 10 (0x0A) for the download below.
  EXPECT_EQ(state.bytesWithoutCrc(), hex("05 46 00 00 07"));
  EXPECT_EQ(state.bytes().size(), 7);
  EXPECT_TRUE(crcMatches(state.bytes()));
  const PrefixedFrame download{5, 0x44, 1, hex("00 01 02")};
  EXPECT_EQ(download.bytesWithoutCrc(), hex("05 44 01 00 0A 00 01 02"));
  EXPECT_EQ(download.bytes().size(), 10);
}

TEST(CommandTelegramTest, GuardsAroundCodeAndArgument) {
  const QByteArray b = CommandTelegram{telegram::SelectProgram, 17}.bytes();
  ASSERT_EQ(b.size(), kTelegramLength);
  EXPECT_EQ(static_cast<std::uint8_t>(b[0]), kTelegramLeadGuard1);
  EXPECT_EQ(static_cast<std::uint8_t>(b[1]), kTelegramLeadGuard2);
  // The code takes byte 2 and the argument 17 takes byte 3, between the two lead guards and the
  // close guard.
  EXPECT_EQ(b[2], 16);
  EXPECT_EQ(b[3], 17);
  EXPECT_EQ(static_cast<std::uint8_t>(b[4]), kTelegramCloseGuard);
  EXPECT_EQ(kTelegramAddress, 5355);
}
