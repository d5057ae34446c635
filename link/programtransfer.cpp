/*
 * Moves programs between the process-wide ProgramTransferBuffer and a controller. ReadPrograms and
 * SendPrograms walk program numbers 1-50, skip unselected slots, and hand each selected one to
 * readOne or sendOne, which choose their exchanges by ControllerLink's protocol. Steps and names
 * cross the wire in fixed forms made by the encode and decode pairs below, and every read lands in
 * ControllerLink's shared buffer before it is decoded. Both transactions start with beginTransfer,
 * stop at once on a port failure, and end at the first program that fails.
 */
#include "link/programtransfer.h"

#include <algorithm>
#include <optional>

#include "common/cp1250.h"
#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/controllerlink.h"
#include "link/exchanges.h"
#include "link/frames.h"
#include "link/registrationbuffer.h"
#include "link/transfersteps.h"
#include "link/waits.h"

namespace kwzlink {

namespace {

// Protocol 0: the program window the controller loads a program into (and
// takes a program from), in two halves of ten steps; the names are written
// into a table of 16-byte entries and never read back.
constexpr int kWindowAddress = 0x0100;
// Right after the first half: 0x0100 plus kHalfBytes (100) gives 0x0164.
constexpr int kSecondHalfAddress = 0x0164;
constexpr int kHalfBytes = kWireProgramBytes / 2;
// Program n's name goes to 0x0310 + 16 * (n - 1); program 3, for example, goes to 0x0330.
constexpr int kNameTableAddress = 0x0310;
// Protocol 1 block selectors; n is the program number 1-50.
constexpr int kReadStepsBlock = 0x0400;
constexpr int kReadNameBlock = 0x0500;
// A selector is the base plus the program number: the steps of program 7 are read from block
// 0x0407 and written to block 0x0907.
constexpr int kWriteStepsBlock = 0x0900;
constexpr int kWriteNameBlock = 0x0800;

// Counted per program: each program read gets its own six attempts, unlike the send.
constexpr int kReadAttempts = 6;
constexpr int kSendAttempts = 6;  // for the whole send, see SendPrograms
constexpr int kTelegramPauseMs = 300;
constexpr int kBlockPauseMs = 100;

// Each name byte travels shifted down by this much; see encodeWireName and decodeWireName.
constexpr int kNameOffset = 32;

// Appends the low 16 bits of v, low byte first, and drops the higher bits: 300 gives 2C 01, and
// 70000 (0x11170) gives 70 11.
void putLow16(QByteArray& b, std::int32_t v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>((v >> 8) & 0xFF));
}

const std::uint8_t* bytesOf(const QByteArray& b) { return reinterpret_cast<const std::uint8_t*>(b.constData()); }

using detail::beginTransfer;
using detail::readWholeBlock;
using detail::writeWholeBlock;

// One write of all of data at controller memory address at; no answer buffer is passed.
ResultCode writeMemory(platform::SerialPort& port, int address, int at, const QByteArray& data) {
  return MemoryExchange(port, address, memcmd::Write, at, static_cast<int>(data.size()),
                        std::span<const std::uint8_t>(bytesOf(data), static_cast<std::size_t>(data.size())), {});
}

// One attempt at reading program n: its steps, and its name where the
// controller keeps one (empty otherwise). Nothing of the slot changes here.
ResultCode readOne(platform::SerialPort& port, int address, int n, ProgramTransferBuffer::Steps* steps,
                   std::optional<QString>* name) {
  ControllerLink& l = ControllerLink::instance();
  auto buffer = l.sharedBuffer();
  // Protocol 0 has the controller load program n into its window and then reads the 200-byte
  // window; protocol 1 reads the name and steps blocks directly.
  if (l.protocol == 0) {
    ResultCode r = SendCommandTelegram(port, address, telegram::LoadProgram, n);
    // The pause comes before the result is checked, so a failed telegram also waits before the
    // next attempt.
    LinkSleep(kTelegramPauseMs);
    if (r != rc::Ok) return r;
    r = MemoryExchange(port, address, memcmd::Read, kWindowAddress, kWireProgramBytes, {}, buffer);
    if (r != rc::Ok) return r;
    *name = std::nullopt;
  } else {
    // Both blocks land in the shared buffer, so the name has to be decoded before the steps read
    // overwrites it.
    ResultCode r = readWholeBlock(port, address, kReadNameBlock + n, kWireNameBytes);
    if (r != rc::Ok) return r;
    *name = decodeWireName(buffer.first(kWireNameBytes));
    r = readWholeBlock(port, address, kReadStepsBlock + n, kWireProgramBytes);
    if (r != rc::Ok) return r;
  }
  *steps = decodeWireSteps(buffer.first(kWireProgramBytes));
  return rc::Ok;
}

ResultCode sendOne(platform::SerialPort& port, int address, int n, const QByteArray& steps, const QByteArray& name) {
  ControllerLink& l = ControllerLink::instance();
  // The 200 encoded step bytes split into two 100-byte halves: protocol 0 writes them to the
  // window's two addresses, and protocol 1 writes them as parts 0 and 1 of the steps block.
  const QByteArray first = steps.left(kHalfBytes);
  const QByteArray second = steps.mid(kHalfBytes, kHalfBytes);
  if (l.protocol == 0) {
    // On protocol 0 the name goes first, to its table entry; then the program is selected and its
    // steps are written.
    ResultCode r = writeMemory(port, address, kNameTableAddress + kWireNameBytes * (n - 1), name);
    if (r != rc::Ok) return r;
    r = SendCommandTelegram(port, address, telegram::SelectProgram, n);
    LinkSleep(kTelegramPauseMs);
    if (r != rc::Ok) return r;
    r = writeMemory(port, address, kWindowAddress, first);
    if (r != rc::Ok) return r;
    return writeMemory(port, address, kSecondHalfAddress, second);
  }
  ResultCode r = writeWholeBlock(port, address, kWriteStepsBlock + n, 0, first);
  if (r != rc::Ok) return r;
  LinkSleep(kBlockPauseMs);
  r = writeWholeBlock(port, address, kWriteStepsBlock + n, 1, second);
  if (r != rc::Ok) return r;
  LinkSleep(kBlockPauseMs);
  return writeWholeBlock(port, address, kWriteNameBlock + n, 0, name);
}

}  // namespace

// A function-local static, built on first use and shared by the window and the worker.
ProgramTransferBuffer& ProgramTransferBuffer::instance() {
  static ProgramTransferBuffer buffer;
  return buffer;
}

void ProgramTransferBuffer::clearSelection() {
  selected.fill(0);
  selectedCount = 0;
}

// Out-of-range and already marked slots are ignored, which keeps selectedCount equal to the number
// of marked slots.
void ProgramTransferBuffer::select(int slot) {
  if (slot < 0 || slot >= kSlots || isSelected(slot)) return;
  selected[static_cast<std::size_t>(slot)] = 1;
  ++selectedCount;
}

// isSelected also rejects out-of-range slots, so only a marked slot lowers the count.
void ProgramTransferBuffer::unselect(int slot) {
  if (!isSelected(slot)) return;
  selected[static_cast<std::size_t>(slot)] = 0;
  --selectedCount;
}

// Resets all 100 slots, not only the controller's 50.
void ProgramTransferBuffer::clearSteps() {
  for (Steps& s : steps) s.fill(ProgramStep{});
}

// A step of 1 h 30 min, chamber 75, core 68, humidity 40 and step name 2 goes as 01 1E 4B 00 44 00
// 28 00 02 00.
QByteArray encodeWireSteps(const ProgramTransferBuffer::Steps& steps) {
  QByteArray b;
  b.reserve(kWireProgramBytes);
  for (const ProgramStep& s : steps) {
    b.append(static_cast<char>(s.hours));
    b.append(static_cast<char>(s.minutes));
    putLow16(b, s.chamber);
    putLow16(b, s.core);
    b.append(static_cast<char>(s.humidity & 0xFF));
    b.append('\0');
    b.append(static_cast<char>(s.stepName));
    b.append('\0');
  }
  return b;
}

// Decodes as many whole 10-byte steps as wire holds, at most 20; steps beyond the end of wire stay
// zero. Bytes 7 and 9 are skipped, and chamber and core come back as unsigned 16-bit values.
ProgramTransferBuffer::Steps decodeWireSteps(std::span<const std::uint8_t> wire) {
  ProgramTransferBuffer::Steps steps{};
  for (std::size_t i = 0; i < steps.size() && (i + 1) * kWireStepBytes <= wire.size(); ++i) {
    const auto w = wire.subspan(i * kWireStepBytes, kWireStepBytes);
    ProgramStep& s = steps[i];
    s.hours = w[0];
    s.minutes = w[1];
    s.chamber = w[2] | w[3] << 8;
    s.core = w[4] | w[5] << 8;
    s.humidity = w[6];
    s.stepName = w[8];
  }
  return steps;
}

// Cuts to 16 bytes before shifting, then pads with zeros: "AB" (41 42) goes as 21 22 followed by
// fourteen zero bytes. The subtraction wraps within a byte.
QByteArray encodeWireName(const QString& name) {
  QByteArray b = cp1250::encode(name).left(kWireNameBytes);
  for (char& c : b) c = static_cast<char>(static_cast<std::uint8_t>(c) - kNameOffset);
  b.append(QByteArray(kWireNameBytes - b.size(), '\0'));
  return b;
}

// Reads at most 16 bytes; each zero pad byte becomes 32, a blank, so a decoded name keeps its
// trailing blanks.
QString decodeWireName(std::span<const std::uint8_t> wire) {
  QByteArray b;
  for (std::size_t i = 0; i < wire.size() && i < kWireNameBytes; ++i)
    b.append(static_cast<char>(static_cast<std::uint8_t>(wire[i] + kNameOffset)));
  return cp1250::decode(b);
}

ResultCode ReadPrograms(platform::SerialPort& port, int address, int speed, ProgramTransferBuffer& buffer,
                        QObject* notifyWindow) {
  // Only port failures stop here; any other start result is carried in result.
  ResultCode result = beginTransfer(port, speed);
  if (rc::isPortFailure(result)) return result;
  const bool reportsNames = ControllerLink::instance().protocol != 0;
  if (!reportsNames)
    for (int slot = 0; slot < ProgramTransferBuffer::kControllerPrograms; ++slot)
      if (buffer.isSelected(slot)) buffer.names[static_cast<std::size_t>(slot)].clear();

  int transferred = 0;
  for (int n = 1; n <= ProgramTransferBuffer::kControllerPrograms; ++n) {
    // Posted for every program number, selected or not, so the window gets 50 progress messages;
    // transferred counts only the programs read.
    postMessage(notifyWindow, msg::TransferProgress, transferred, buffer.selectedCount);
    const int slot = n - 1;
    if (!buffer.isSelected(slot)) continue;
    // Read into locals and copied only on success, so the slot of a failed program keeps its old
    // contents.
    ProgramTransferBuffer::Steps steps{};
    std::optional<QString> name;
    result = retryExchange(kReadAttempts, [&] { return readOne(port, address, n, &steps, &name); });
    if (result != rc::Ok) return result;
    ++transferred;
    buffer.steps[static_cast<std::size_t>(slot)] = steps;
    // On protocol 0 name stays empty, so the name cleared above stays cleared.
    if (name) buffer.names[static_cast<std::size_t>(slot)] = *name;
  }
  return result;
}

ResultCode SendPrograms(platform::SerialPort& port, int address, int speed, const ProgramTransferBuffer& buffer,
                        QObject* notifyWindow) {
  ResultCode result = beginTransfer(port, speed);
  if (rc::isPortFailure(result)) return result;
  // Shared by all programs of the send: if program 1 needs three attempts and program 2 three
  // more, every later program gets a single attempt.
  int attemptsMade = 0;
  int transferred = 0;
  for (int n = 1; n <= ProgramTransferBuffer::kControllerPrograms; ++n) {
    postMessage(notifyWindow, msg::TransferProgress, transferred, buffer.selectedCount);
    // Checked after the progress message and before the next selected program is sent.
    if (result == rc::Interrupted) return result;
    const int slot = n - 1;
    if (!buffer.isSelected(slot)) continue;
    // Encoded once, outside the attempt loop.
    const QByteArray steps = encodeWireSteps(buffer.steps[static_cast<std::size_t>(slot)]);
    const QByteArray name = encodeWireName(buffer.names[static_cast<std::size_t>(slot)]);
    // Every program gets one attempt; more only while the send as a whole
    // has attempts left, so a dead line costs six attempts, not six for
    // each of fifty programs.
    do {
      result = sendOne(port, address, n, steps, name);
      ++attemptsMade;
    } while (result != rc::Ok && result != rc::Interrupted && attemptsMade < kSendAttempts);
    if (result != rc::Ok) return result;
    ++transferred;
  }
  return result;
}

}  // namespace kwzlink
