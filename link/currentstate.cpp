/*
 * Reads one controller's current state into a record over a serial line, choosing the framing from
 * the link's type text and protocol. The tdz6000 uses its own prefixed request; protocol 0 reads
 * the state block and then a separate clock block; protocol 1 reads 128 registers holding state,
 * clock and counters together. Answers land in the link's shared buffer, and each exchange is
 * tried up to three times.
 */
#include "common/dialogs.h"
#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/statedecode.h"
#include "link/transactions.h"

namespace kwzlink {

namespace {

constexpr int kStateAddress = 0x0200;
constexpr int kTumblerRegister = 0x1600;
constexpr int kMemoryBlockLength = 80;
constexpr int kRegisterCount = 128;
constexpr int kClockAddress = 0xC050;
constexpr int kRecorderClockAddress = 0x0028;
constexpr int kClockLength = 16;
constexpr int kAttempts = 3;
constexpr int kPrefixedTimeoutMs = 1000;

template <class Exchange>
ResultCode withAttempts(Exchange exchange) {
  ResultCode result = rc::NoAnswer;
  // Stops at the first Ok; otherwise returns the last attempt's code.
  for (int attempt = 0; attempt < kAttempts && result != rc::Ok; ++attempt) result = exchange();
  return result;
}

ResultCode readPrefixedState(platform::SerialPort& port, int address, CurrentStateRecord& record) {
  ControllerLink& l = ControllerLink::instance();
  const PrefixedFrame request{static_cast<std::uint8_t>(address), blockfn::ReadBlock, 0, {}};
  const QByteArray head = request.bytesWithoutCrc();
  auto buffer = l.sharedBuffer();
  ResultCode result = PrefixedExchange(port, head, kAttempts, kPrefixedTimeoutMs, buffer);
  // Set before the result check, so a failed read still carries the type text.
  record.typeText = kTdzTypeText;
  if (result != rc::Ok) return result;
  if (!std::equal(head.cbegin(), head.cbegin() + 3, reinterpret_cast<const char*>(buffer.data())))
    return rc::UnknownDevice;
  // Bytes 3 and 4 give the frame length, high byte first: 0x00 0x40 decodes the first 64 bytes.
  const int total = (buffer[3] << 8) | buffer[4];
  if (!decodePrefixedState(buffer.first(static_cast<std::size_t>(total)), l.tdzThawingMode, record)) {
    // An answer too short to hold a state: nothing in it can be shown.
    Dialogs::current().information(QStringLiteral("Error: Actaual values"));
    return rc::BadAck;
  }
  return rc::Ok;
}

}  // namespace

ResultCode ReadCurrentState(platform::SerialPort& port, int address, int speed, CurrentStateRecord& record) {
  ControllerLink& l = ControllerLink::instance();
  // Cleared first, so a failed read leaves no values from an earlier controller, only the
  // monitor's own fields.
  record.clearLinkFields();
  l.clearInterruptOutsideCommand();
  if (const ResultCode r = SetLineSpeed(port, speed); r != rc::Ok) return r;

  const QString typeText = l.TypeText;
  if (typeText == kTdzTypeText) return readPrefixedState(port, address, record);

  const ControllerType* type = TypeOfTypeText(typeText);
  const bool tumbler = type && type->family == Family::Tumbler;
  auto buffer = l.sharedBuffer();
  ResultCode result;
  if (l.protocol == 0) {
    result = withAttempts(
        [&] { return MemoryExchange(port, address, memcmd::Read, kStateAddress, kMemoryBlockLength, {}, buffer); });
  } else {
    const int first = tumbler ? kTumblerRegister : kStateAddress;
    result = withAttempts(
        [&] { return BlockExchange(port, address, blockfn::ReadRegisters, first, kRegisterCount, buffer); });
  }

  // The tumbler returns its code even on failure, with type text and unknown date and time already
  // set.
  if (tumbler && l.protocol == 1) {
    record.typeText = typeText;
    record.date = kUnknownDate;
    record.time = kUnknownTime;
    if (result == rc::Ok) decodeTumblerBlock(buffer.first(2 * kRegisterCount), record);
    record.fitTexts();
    return result;
  }
  if (result != rc::Ok) return result;

  // On the memory protocol the tumbler has nothing of its own: it reads as
  // a controller the table does not know.
  const ControllerType* layout = (tumbler && l.protocol == 0) ? nullptr : type;
  // Protocol 0 reads 80 bytes; protocol 1 reads 128 two-byte registers, 256 bytes.
  const std::size_t blockLength = l.protocol == 0 ? kMemoryBlockLength : 2 * kRegisterCount;
  const QByteArray block(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(blockLength));
  // Views the copy, not the shared buffer, so the clock read below, which reuses the shared
  // buffer, cannot change these bytes.
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(block.constData()), blockLength);
  decodeStateBlock(layout, typeText, bytes, record);

  ClockFields clock;
  if (l.protocol == 0) {
    const bool recorder = layout && layout->clock == ClockKind::Binary;
    const int at = recorder ? kRecorderClockAddress : kClockAddress;
    result = withAttempts([&] { return MemoryExchange(port, address, memcmd::Read, at, kClockLength, {}, buffer); });
    // A failed clock read keeps the decoded state values but returns the failure code.
    if (result != rc::Ok) {
      record.fitTexts();
      return result;
    }
    const Bytes clockBytes = buffer.first(kClockLength);
    // Other clock kinds, and a type missing from the table, leave the clock fields at their
    // defaults.
    if (recorder)
      clock = binaryClock(clockBytes);
    else if (layout && layout->clock == ClockKind::Digit)
      clock = digitClock(clockBytes);
  } else {
    clock = blockClock(bytes);
    decodeBlockCounters(bytes, record);
  }
  setClockTexts(clock, record);
  record.fitTexts();
  return rc::Ok;
}

}  // namespace kwzlink
