/*
 * Builds the wire bytes of each request framing. MemoryFrame fills a fixed 15-byte image and
 * closes it with its check byte. BlockFrame and PrefixedFrame append their fields high byte first
 * and close with withCrc. CommandTelegram wraps a code and its argument in guard bytes. Every
 * bytes() call rebuilds the bytes from the fields.
 */
#include "link/frames.h"

#include "link/checksums.h"
#include "link/telegramguards.h"

namespace kwzlink {

namespace {
// High byte first: 0x1600 appends 0x16, then 0x00.
void putWord(QByteArray& b, std::uint16_t w) {
  b.append(static_cast<char>(w >> 8));
  b.append(static_cast<char>(w & 0xFF));
}
}  // namespace

QByteArray MemoryFrame::bytes() const {
  QByteArray b(kSize, '\0');
  b[0] = static_cast<char>(address);
  // The complement is kept to 8 bits: address 0x05 gives 0xFA.
  b[1] = static_cast<char>(~address & 0xFF);
  b[2] = static_cast<char>(command);
  b[7] = static_cast<char>(memoryAddress >> 8);
  b[8] = static_cast<char>(memoryAddress & 0xFF);
  b[12] = static_cast<char>(length >> 8);
  b[13] = static_cast<char>(length & 0xFF);
  // The check covers bytes 0..13, including the positions the zero fill left untouched.
  b[14] = static_cast<char>(xorCheck(reinterpret_cast<const std::uint8_t*>(b.constData()), 14));
  return b;
}

// Builds the whole frame again just to take byte 14.
std::uint8_t MemoryFrame::checkByte() const { return static_cast<std::uint8_t>(bytes()[14]); }

QByteArray BlockFrame::bytes() const {
  QByteArray b;
  b.append(static_cast<char>(address));
  b.append(static_cast<char>(function));
  switch (function) {
    case blockfn::WriteShort:
      // Only the data follows the function here, with no A or N, and its length is not checked.
      b.append(data);
      break;
    case blockfn::Write128: {
      putWord(b, wordA);
      // Only the high byte of N travels: a wordN of 0x0280 sends 0x02.
      b.append(static_cast<char>(wordN >> 8));
      QByteArray block = data.left(kBlock128);
      // Data is cut to 128 bytes or padded with zeros: 100 bytes of data gain 28 zeros.
      block.append(QByteArray(kBlock128 - block.size(), '\0'));
      b.append(block);
      break;
    }
    case blockfn::Registration:
      putWord(b, wordA);
      b.append(static_cast<char>(wordN >> 8));
      break;
    default:
      putWord(b, wordA);
      putWord(b, wordN);
      break;
  }
  return withCrc(b);
}

QByteArray PrefixedFrame::bytesWithoutCrc() const {
  QByteArray b;
  b.append(static_cast<char>(address));
  b.append(static_cast<char>(function));
  b.append(static_cast<char>(subCode));
  // T counts the header and the CRC: 10 data bytes give 17.
  putWord(b, static_cast<std::uint16_t>(kOverhead + data.size()));
  b.append(data);
  return b;
}

QByteArray PrefixedFrame::bytes() const { return withCrc(bytesWithoutCrc()); }

QByteArray CommandTelegram::bytes() const {
  QByteArray b;
  b.append(static_cast<char>(kTelegramLeadGuard1));
  b.append(static_cast<char>(kTelegramLeadGuard2));
  b.append(static_cast<char>(code));
  b.append(static_cast<char>(argument));
  b.append(static_cast<char>(kTelegramCloseGuard));
  return b;
}

}  // namespace kwzlink
