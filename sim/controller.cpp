#include "sim/controller.h"

#include <algorithm>
#include <cmath>

#include "common/clock.h"
#include "link/checksums.h"
#include "link/telegramguards.h"
#include "sim/pageformat.h"
#include "sim/registration.h"
#include "sim/ringformat.h"
#include "sim/stateblock.h"

namespace sim {

namespace {

// Memory map of the firmware (protocol 0 byte addresses; protocol 1 uses the
// same numbers as registers).
constexpr int kStateBlock = 0x0200;
constexpr int kTumblerBlock = 0x1600;
constexpr int kSetupBlock = 0x1600;  // memory address (protocol 0) and register (protocol 1)
constexpr int kDigitClock = 0xC050;
constexpr int kBinaryClock = 0x0028;       // the running clock of hqr5917
constexpr int kBinaryClockInput = 0x0030;  // where the PC leaves a new time for it
constexpr int kIdentification = 0xFF50;
// Registration buffer lock word (protocol 0): non-zero while the PC reads.
constexpr int kLockWord = 0x14E5;
// A block download the PC abandoned stops holding the buffer after this long.
constexpr std::int64_t kBufferHoldTimeoutMs = 30'000;

// Room for an address plus the largest count a 16-bit field can ask for.
constexpr std::size_t kSpaceBytes = 0x20000;

constexpr int kMemoryFrameBytes = 15;
// A write's data must follow its acknowledgement within this line time, or
// the firmware gives up on it and listens for a new frame.
constexpr std::int64_t kDataPhaseTimeoutUs = 2'000'000;
// The CRC receivers drop what they hold after this much silence.
constexpr std::int64_t kMinGapUs = 20'000;
constexpr int kMaxRequestBytes = 300;

enum class Parity9 { Address, Data, Unknown };

// How a ninth-bit receiver sees a byte: mark parity (or none with two stop
// bits, whose first stop bit sits where the ninth bit is) is an address byte.
Parity9 ninthBit(const WireByte& b) {
  if (!b.settings.parityKnown) return Parity9::Unknown;
  return b.settings.parity == platform::Parity::Space ? Parity9::Data : Parity9::Address;
}

int byteAt(const QByteArray& a, int i) { return static_cast<std::uint8_t>(a[i]); }

int wordBe(const QByteArray& a, int i) { return byteAt(a, i) << 8 | byteAt(a, i + 1); }

QByteArray garbage(int count) {
  static const char pattern[] = {'\xFF', '\x00', '\xA5', '\x5A', '\x13', '\xE7'};
  QByteArray out;
  for (int i = 0; i < count; ++i) out.append(pattern[i % sizeof(pattern)]);
  return out;
}

QByteArray readSpace(const std::vector<std::uint8_t>& space, int from, int count) {
  QByteArray out(count, '\0');
  for (int i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(from) + static_cast<std::size_t>(i);
    if (at < space.size()) out[i] = static_cast<char>(space[at]);
  }
  return out;
}

void writeSpace(std::vector<std::uint8_t>& space, int from, const QByteArray& bytes) {
  for (int i = 0; i < bytes.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(from) + static_cast<std::size_t>(i);
    if (at < space.size()) space[at] = static_cast<std::uint8_t>(bytes[i]);
  }
}

QByteArray blockAnswer(int address, int function, const QByteArray& payloadIn) {
  QByteArray payload = payloadIn;
  // The firmware never reports a length of 127 for 124 payload bytes: its
  // 125-byte blocks carry 127 in the length field (see below), so a 124-byte
  // block is padded to 125.
  if (payload.size() == 124) payload.append('\0');
  int length = static_cast<int>(payload.size()) + 3;
  // A 125-byte block goes out with length 127, one short of its true 128;
  // the PC's reader knows this and takes 127 more bytes after the header.
  if (length == 128) length = 127;
  QByteArray a;
  a.append(static_cast<char>(address));
  a.append(static_cast<char>(function));
  a.append('\0');
  a.append(static_cast<char>(length >> 8));
  a.append(static_cast<char>(length & 0xFF));
  a.append(payload);
  a = kwzlink::withCrc(a);
  return a;
}

QByteArray shortAnswer(int address, int function, int status = 0) {
  QByteArray a;
  a.append(static_cast<char>(address));
  a.append(static_cast<char>(function));
  a.append(static_cast<char>(status));
  a = kwzlink::withCrc(a);
  return a;
}

// The logs keep the recent past only: a simulator may serve a plant for days.
template <class T>
void keepRecent(QList<T>& log) {
  constexpr qsizetype kKeep = 10000;
  if (log.size() > 2 * kKeep) log.remove(0, log.size() - kKeep);
}

}  // namespace

ControllerConfig controllerConfig(int address, const QString& type, Protocol protocol, int speed) {
  ControllerConfig c;
  c.address = address;
  c.type = type;
  c.protocol = protocol;
  c.speed = speed;
  return c;
}

Controller::Controller(ControllerConfig config)
    : config_(std::move(config)),
      profile_(profileFor(config_.type)),
      memory_(kSpaceBytes, 0),
      registers_(kSpaceBytes * 2, 0),
      identRom_(kSpaceBytes, 0),
      registration_(std::make_unique<Registration>(profile_)) {
  if (config_.typeField.isEmpty()) config_.typeField = defaultTypeField(profile_.typeText);
  if (sim::takesPrograms(profile_.model)) {
    programs_ = std::make_unique<ProgramMemory>();
    conditions_ = std::make_unique<ConditionMemory>();
  }
  state_.status = profile_.stoppedStatus;
  clockSetAtMs_ = clockNowMs();
  showSetup();
}

Controller::~Controller() = default;

std::int64_t Controller::clockNowMs() const { return Clock::current().tickMs(); }

SimClock Controller::clockAt() const {
  if (!state_.clockRunning) return state_.clock;
  const auto base = state_.clock.toDateTime();
  if (!base) return state_.clock;
  const double elapsed = static_cast<double>(clockNowMs() - clockSetAtMs_) * config_.clockRate;
  return SimClock::fromDateTime(base->addMs(std::llround(elapsed)));
}

// The process runs lazily: whatever looks at the controller first brings its
// records and state up to the controller's clock.
void Controller::catchUp() {
  if ((registration_->holds() & Registration::BlockDownload) &&
      clockNowMs() - lastBufferRequestMs_ > kBufferHoldTimeoutMs)
    registration_->hold(Registration::BlockDownload, false);
  registration_->catchUp(clockAt().toDateTime());
  registration_->show(state_);
}

ControllerState Controller::state() const {
  QMutexLocker lock(&mutex_);
  const_cast<Controller*>(this)->catchUp();
  ControllerState s = state_;
  s.clock = clockAt();
  return s;
}

void Controller::setState(const ControllerState& state) {
  updateState([&](ControllerState& s) { s = state; });
}

void Controller::applyState(ControllerState changed, const SimClock& shownClock) {
  const bool clockChanged = changed.clock != shownClock || changed.clockRunning != state_.clockRunning;
  const SimClock base = state_.clock;
  registration_->takePointers(state_, changed);
  state_ = std::move(changed);
  if (clockChanged)
    clockSetAtMs_ = clockNowMs();
  else
    state_.clock = base;
  registration_->show(state_);
}

void Controller::injectFault(const Fault& fault) {
  QMutexLocker lock(&mutex_);
  faults_.append(fault);
}

void Controller::clearFaults() {
  QMutexLocker lock(&mutex_);
  faults_.clear();
}

int Controller::pendingFaults() const {
  QMutexLocker lock(&mutex_);
  return static_cast<int>(faults_.size());
}

void Controller::pokeMemory(int address, const QByteArray& bytes) {
  QMutexLocker lock(&mutex_);
  writeMemory(address, bytes);
}

QByteArray Controller::peekMemory(int address, int count) const {
  QMutexLocker lock(&mutex_);
  auto* self = const_cast<Controller*>(this);
  self->refreshMemory();
  return self->readMemory(address, count);
}

bool Controller::hasRing() const { return profile_.family != Family::Prefixed; }

// Protocol-0 memory, with the registration ring in place of bytes 8192..32767.
QByteArray Controller::readMemory(int address, int count) {
  QByteArray out = readSpace(memory_, address, count);
  if (!hasRing()) return out;
  const int from = std::max(address, ring::kRingFirstByte);
  const int to = std::min(address + count, ring::kImageBytes);
  if (from < to) out.replace(from - address, to - from, registration_->read(from, to - from));
  return out;
}

void Controller::writeMemory(int address, const QByteArray& bytes) {
  writeSpace(memory_, address, bytes);
  const int end = address + static_cast<int>(bytes.size());
  if (hasRing()) {
    const int from = std::max(address, ring::kRingFirstByte);
    const int to = std::min(end, ring::kImageBytes);
    if (from < to) registration_->poke(from, bytes.mid(from - address, to - from));
  }
  if (address < kLockWord + 2 && end > kLockWord) {
    const bool locked = memory_[kLockWord] != 0 || memory_[kLockWord + 1] != 0;
    registration_->hold(Registration::LockWord, locked);
  }
}

void Controller::pokeRegisters(int firstRegister, const QByteArray& bytes) {
  QMutexLocker lock(&mutex_);
  writeSpace(registers_, firstRegister * 2, bytes);
}

QByteArray Controller::peekRegisters(int firstRegister, int count) const {
  QMutexLocker lock(&mutex_);
  const_cast<Controller*>(this)->refreshMemory();
  return readSpace(registers_, firstRegister * 2, count * 2);
}

void Controller::setBlock(int selector, const QByteArray& payload) {
  QMutexLocker lock(&mutex_);
  blocks_[selector] = payload;
}

Controller::SetupWords Controller::setup() const {
  QMutexLocker lock(&mutex_);
  return setup_;
}

void Controller::setSetup(const SetupWords& words) {
  QMutexLocker lock(&mutex_);
  setup_ = words;
  showSetup();
}

bool Controller::setupOnRegisters() const { return profile_.family != Family::Tumbler; }

// The firmware's setup, as its block shows it on both protocols.
void Controller::showSetup() {
  QByteArray block;
  for (const std::uint16_t w : setup_) {
    block.append(static_cast<char>(w & 0xFF));
    block.append(static_cast<char>(w >> 8));
  }
  writeSpace(memory_, kSetupBlock, block);
  if (setupOnRegisters()) writeSpace(registers_, kSetupBlock * 2, block);
}

QString Controller::identificationText() const {
  QMutexLocker lock(&mutex_);
  return sim::identificationText(config_.typeField, state_);
}

ConditionMemory::EndConditions Controller::endConditions() const {
  QMutexLocker lock(&mutex_);
  return conditions_ ? conditions_->endConditions() : ConditionMemory::EndConditions{};
}

ConditionMemory::RelayWords Controller::relayWords() const {
  QMutexLocker lock(&mutex_);
  return conditions_ ? conditions_->relayWords() : ConditionMemory::RelayWords{};
}

void Controller::setConditions(const ConditionMemory::EndConditions& endConditions,
                               const ConditionMemory::RelayWords& relayWords) {
  QMutexLocker lock(&mutex_);
  if (!conditions_) return;
  conditions_->setEndConditions(endConditions);
  conditions_->setRelayWords(relayWords);
}

QByteArray Controller::programSteps(int n) const {
  QMutexLocker lock(&mutex_);
  return programs_ ? programs_->steps(n) : QByteArray();
}

QString Controller::programName(int n) const {
  QMutexLocker lock(&mutex_);
  return programs_ ? programs_->name(n) : QString();
}

void Controller::setProgram(int n, const QByteArray& steps, const QString& name) {
  QMutexLocker lock(&mutex_);
  if (!programs_) return;
  programs_->setSteps(n, steps);
  programs_->setName(n, name);
}

QList<Request> Controller::requests() const {
  QMutexLocker lock(&mutex_);
  return requests_;
}

void Controller::clearRequests() {
  QMutexLocker lock(&mutex_);
  requests_.clear();
}

QList<QPair<int, int>> Controller::telegrams() const {
  QMutexLocker lock(&mutex_);
  return telegrams_;
}

QList<QPair<int, QByteArray>> Controller::blockWrites() const {
  QMutexLocker lock(&mutex_);
  return blockWrites_;
}

void Controller::setRecorder(const RecorderSettings& settings) {
  QMutexLocker lock(&mutex_);
  catchUp();
  registration_->attach(settings, state_.productId);
  catchUp();
}

bool Controller::hasRecorder() const {
  QMutexLocker lock(&mutex_);
  return registration_->attached();
}

QString Controller::process(const ProcessCommand& command) {
  QMutexLocker lock(&mutex_);
  catchUp();
  const QString error = registration_->apply(command, clockAt().toDateTime());
  registration_->show(state_);
  return error;
}

QString Controller::process(const QString& command) {
  QString error;
  const auto parsed = parseProcessCommand(command, &error);
  return parsed ? process(*parsed) : error;
}

QList<RecordedProcess> Controller::recorded() const {
  QMutexLocker lock(&mutex_);
  const_cast<Controller*>(this)->catchUp();
  return registration_->recorded();
}

QByteArray Controller::registrationImage() const {
  QMutexLocker lock(&mutex_);
  const_cast<Controller*>(this)->catchUp();
  return registration_->image();
}

void Controller::setRegistrationImage(const QByteArray& image) {
  QMutexLocker lock(&mutex_);
  registration_->poke(0, image.left(ring::kImageBytes));
}

QByteArray Controller::registrationPage(int page) const {
  QMutexLocker lock(&mutex_);
  const_cast<Controller*>(this)->catchUp();
  return registration_->page(page);
}

void Controller::setRegistrationPage(int page, const QByteArray& bytes) {
  QMutexLocker lock(&mutex_);
  registration_->setPage(page, bytes);
}

bool Controller::registrationHeld() const {
  QMutexLocker lock(&mutex_);
  const_cast<Controller*>(this)->catchUp();
  return registration_->held();
}

void Controller::refreshMemory() {
  catchUp();
  const SimClock clock = clockAt();
  QByteArray block = readSpace(memory_, kStateBlock, kStateBlockBytes);
  encodeStateBlock(profile_, state_, clock, block);
  writeSpace(memory_, kStateBlock, block);
  writeSpace(registers_, kStateBlock * 2, block);
  if (profile_.family == Family::Tumbler) {
    QByteArray tumbler = readSpace(registers_, kTumblerBlock * 2, kStateBlockBytes);
    encodeTumblerBlock(state_, clock, tumbler);
    writeSpace(registers_, kTumblerBlock * 2, tumbler);
  }
  if (profile_.clock == ClockKind::Digits) writeSpace(memory_, kDigitClock, encodeDigitClock(clock));
  if (profile_.clock == ClockKind::Binary) writeSpace(memory_, kBinaryClock, encodeBinaryClock(clock));
  writeSpace(identRom_, kIdentification, identificationImage(sim::identificationText(config_.typeField, state_)));
}

// ---------------------------------------------------------------------------
// Receiving

Answer Controller::hear(const WireByte& byte) {
  QMutexLocker lock(&mutex_);
  if (byte.settings.baud != config_.speed) {
    // At another speed the UART assembles noise: whatever was being received
    // is spoilt, and nothing from this byte makes sense.
    rx_.clear();
    crcRx_.clear();
    pendingWrite_.reset();
    lastRxUs_ = byte.atUs;
    return {};
  }
  Answer answer;
  if (config_.protocol == Protocol::Memory) answer = hearMemory(byte);
  const bool crcFramed = config_.protocol == Protocol::Block || profile_.family == Family::Prefixed;
  if (crcFramed) {
    Answer crc = hearCrc(byte);
    if (answer.isEmpty()) answer = crc;
  }
  lastRxUs_ = byte.atUs;
  return answer;
}

Answer Controller::hearMemory(const WireByte& byte) {
  const Parity9 kind = ninthBit(byte);
  if (pendingWrite_ && (kind == Parity9::Address || byte.atUs - pendingWrite_->sinceUs > kDataPhaseTimeoutUs))
    pendingWrite_.reset();
  if (pendingWrite_) pendingWrite_->data.append(static_cast<char>(byte.value));

  // Frame receiver: the last 15 bytes heard, judged as a frame each time a
  // byte completes them. Where the ninth bit is visible it must mark exactly
  // the two address bytes; where it is not (a pseudo-terminal), a pause
  // starts a new frame, and a whole valid frame ends a data phase the PC
  // abandoned.
  if (kind == Parity9::Unknown && lastRxUs_ >= 0 &&
      byte.atUs - lastRxUs_ > std::max<std::int64_t>(kMinGapUs, 4 * byteTimeUs(config_.speed))) {
    rx_.clear();
    rxNinth_.clear();
  }
  rx_.append(static_cast<char>(byte.value));
  rxNinth_.append(kind == Parity9::Address ? 'A' : kind == Parity9::Data ? 'D' : '?');
  if (rx_.size() > kMemoryFrameBytes) {
    rx_.remove(0, rx_.size() - kMemoryFrameBytes);
    rxNinth_.remove(0, rxNinth_.size() - kMemoryFrameBytes);
  }
  if (validMemoryFrame()) {
    const QByteArray frame = rx_;
    rx_.clear();
    rxNinth_.clear();
    pendingWrite_.reset();
    if (byteAt(frame, 0) != config_.address) return {};
    return memoryFrame(frame, byte.atUs);
  }
  if (pendingWrite_ && pendingWrite_->data.size() == pendingWrite_->count + 1) {
    const Answer answer = memoryData(byte.atUs);
    // Bytes taken as data are no frame; a failed check leaves them to the
    // frame receiver, in case the PC had moved on.
    if (!answer.isEmpty()) {
      rx_.clear();
      rxNinth_.clear();
    }
    return answer;
  }
  return {};
}

bool Controller::validMemoryFrame() const {
  if (rx_.size() < kMemoryFrameBytes) return false;
  const QByteArray& f = rx_;
  for (int i = 0; i < kMemoryFrameBytes; ++i) {
    const char want = i < 2 ? 'A' : 'D';
    if (rxNinth_[i] != '?' && rxNinth_[i] != want) return false;
  }
  if (byteAt(f, 1) != (~byteAt(f, 0) & 0xFF)) return false;
  for (int i : {3, 4, 5, 6, 9, 10, 11})
    if (f[i] != 0) return false;
  if (byteAt(f, 14) != kwzlink::xorCheck(f.left(14))) return false;
  const int command = byteAt(f, 2);
  return command >= 10 && command <= 16;
}

Answer Controller::memoryFrame(const QByteArray& f, std::int64_t atUs) {
  catchUp();
  Request r;
  r.framing = Request::Framing::Memory;
  r.code = byteAt(f, 2);
  r.a = wordBe(f, 7);
  r.n = wordBe(f, 12);
  r.atUs = atUs;

  const char ack = f[14];
  Answer answer{{QByteArray(1, ack), config_.replyDelayUs}};
  bool isRead = false;
  switch (r.code) {
    case 10:
    case 11:
    case 12: {
      refreshMemory();
      const QByteArray data = r.code == 12 ? readSpace(identRom_, r.a, r.n) : readMemory(r.a, r.n);
      QByteArray tail = data;
      tail.append(static_cast<char>(kwzlink::xorCheck(data)));
      answer.append({tail, config_.dataDelayUs});
      isRead = true;
      break;
    }
    case 15:
    case 16:
      pendingWrite_ = PendingWrite{r.code, r.a, r.n, {}, atUs};
      break;
    default:  // 13, 14: acknowledged, nothing follows
      break;
  }
  answer = spoil(answer, Request::Framing::Memory, isRead);
  r.answered = !answer.isEmpty();
  if (!r.answered) pendingWrite_.reset();
  record(r);
  return answer;
}

Answer Controller::memoryData(std::int64_t atUs) {
  const PendingWrite w = *pendingWrite_;
  pendingWrite_.reset();
  const QByteArray data = w.data.left(w.count);
  const std::uint8_t check = static_cast<std::uint8_t>(w.data.back());
  if (check != kwzlink::xorCheck(data)) return {};  // the firmware drops a write whose check fails

  catchUp();
  writeMemory(w.address, data);
  if (programs_) programs_->memoryWritten(w.address, data);
  takeClockFromMemory(w.address, w.count);
  if (w.address == kwzlink::kTelegramAddress && w.count == kwzlink::kTelegramLength) runTelegram(data);

  Request r;
  r.framing = Request::Framing::MemoryData;
  r.code = w.command;
  r.a = w.address;
  r.n = w.count;
  r.data = data;
  r.atUs = atUs;
  Answer answer =
      spoil({{QByteArray(1, static_cast<char>(check)), config_.replyDelayUs}}, Request::Framing::MemoryData, false);
  r.answered = !answer.isEmpty();
  record(r);
  return answer;
}

void Controller::takeClockFromMemory(int address, int count) {
  auto covers = [&](int from, int size) { return address < from + size && address + count > from; };
  if (profile_.clock == ClockKind::Digits && covers(kDigitClock, 12)) {
    state_.clock = decodeDigitClock(readSpace(memory_, kDigitClock, 12));
    clockSetAtMs_ = clockNowMs();
  }
}

void Controller::runTelegram(const QByteArray& t) {
  if (byteAt(t, 0) != kwzlink::kTelegramLeadGuard1 || byteAt(t, 1) != kwzlink::kTelegramLeadGuard2 ||
      byteAt(t, 4) != kwzlink::kTelegramCloseGuard)
    return;  // not a telegram: the bytes stay in memory and nothing runs
  const int command = byteAt(t, 2);
  const int argument = byteAt(t, 3);
  telegrams_.append({command, argument});
  keepRecent(telegrams_);
  switch (command) {
    case 17:  // take over the clock the PC left in the input registers
      if (profile_.clock == ClockKind::Binary) {
        state_.clock = decodeBinaryClock(readSpace(memory_, kBinaryClockInput, 7));
        clockSetAtMs_ = clockNowMs();
      }
      break;
    case ProgramMemory::kSelectTelegram:
      if (programs_) programs_->select(argument);
      break;
    case ProgramMemory::kLoadTelegram:
      if (programs_) {
        programs_->select(0);
        const QByteArray program = programs_->load(argument);
        if (!program.isEmpty()) writeSpace(memory_, ProgramMemory::kWindowAddress, program);
      }
      break;
    case 111:  // clear the registration buffer
      registration_->clear();
      registration_->show(state_);
      break;
    case 10: {  // take the setup block over
      const QByteArray block = readSpace(memory_, kSetupBlock, 2 * kSetupWords);
      for (int i = 0; i < kSetupWords; ++i)
        setup_[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(byteAt(block, 2 * i) | byteAt(block, 2 * i + 1) << 8);
      break;
    }
    default:  // program telegrams: kept in telegrams() for now
      break;
  }
}

Answer Controller::hearCrc(const WireByte& byte) {
  if (lastRxUs_ >= 0 && byte.atUs - lastRxUs_ > std::max<std::int64_t>(kMinGapUs, 4 * byteTimeUs(config_.speed)))
    crcRx_.clear();
  crcRx_.append(static_cast<char>(byte.value));
  if (crcRx_.size() > kMaxRequestBytes) crcRx_.remove(0, crcRx_.size() - kMaxRequestBytes);

  // A request may follow noise or another station's traffic: try every start
  // whose header announces exactly the bytes held since it.
  const bool block = config_.protocol == Protocol::Block;
  const bool prefixed = profile_.family == Family::Prefixed;
  const auto size = crcRx_.size();
  for (qsizetype s = 0; s + 5 <= size; ++s) {
    const QByteArray tail = crcRx_.mid(s);
    const int function = byteAt(tail, 1);
    const int n = static_cast<int>(tail.size());
    bool asBlock = false;
    if (block) {
      int expected = 0;
      switch (function) {
        case 0x04:
        case 0x46:
          expected = 8;
          break;
        case 0x41:
          expected = 10;
          break;  // six clock bytes in place of A and N
        case 0x43:
          expected = 135;
          break;
        case 0x44:
          expected = 7;
          break;
        default:
          break;
      }
      asBlock = expected == n;
    }
    const bool asPrefixed = prefixed && n >= 7 && wordBe(tail, 3) == n;
    if (!asBlock && !asPrefixed) continue;
    if (!kwzlink::crcMatches(tail)) continue;
    crcRx_.clear();
    if (byteAt(tail, 0) != config_.address) return {};
    // A tdz6000's own requests announce their length; a block request never
    // matches that (its bytes 3-4 are the low byte of A and the high byte of N).
    if (asPrefixed) return prefixedFrame(tail, byte.atUs);
    return blockFrame(tail, byte.atUs);
  }
  return {};
}

Answer Controller::blockFrame(const QByteArray& f, std::int64_t atUs) {
  catchUp();
  Request r;
  r.framing = Request::Framing::Block;
  r.code = byteAt(f, 1);
  r.atUs = atUs;
  QByteArray answer;
  switch (r.code) {
    case 0x04: {
      r.a = wordBe(f, 2);
      r.n = wordBe(f, 4);
      if (r.n < 1 || r.n > 2048) break;
      refreshMemory();
      answer.append(f[0]);
      answer.append(f[1]);
      answer.append(static_cast<char>((2 * r.n) & 0xFF));
      answer.append(readSpace(registers_, r.a * 2, r.n * 2));
      answer = kwzlink::withCrc(answer);
      break;
    }
    case 0x46: {
      r.a = wordBe(f, 2);
      r.n = wordBe(f, 4);
      if (r.a == 0) {
        answer = blockAnswer(config_.address, r.code,
                             identificationPayload(sim::identificationText(config_.typeField, state_)));
      } else if (blocks_.contains(r.a)) {
        answer = blockAnswer(config_.address, r.code, blocks_.value(r.a));
      } else if (const auto program = programs_ ? programs_->readBlock(r.a) : std::nullopt) {
        answer = blockAnswer(config_.address, r.code, *program);
      } else if (const auto set = conditions_ ? conditions_->readBlock(r.a) : std::nullopt) {
        answer = blockAnswer(config_.address, r.code, *set);
      }
      break;
    }
    case 0x41: {
      r.data = f.mid(2, 6);
      state_.clock = SimClock{byteAt(f, 2), byteAt(f, 3), byteAt(f, 4), byteAt(f, 5), byteAt(f, 6), byteAt(f, 7)};
      clockSetAtMs_ = clockNowMs();
      answer = shortAnswer(config_.address, r.code);
      break;
    }
    case 0x43: {
      r.a = wordBe(f, 2);
      r.n = byteAt(f, 4) << 8;
      r.data = f.mid(5, 128);
      blockWrites_.append({r.a << 8 | byteAt(f, 4), r.data});
      if (programs_) programs_->writeBlock(r.a, byteAt(f, 4), r.data);
      if (conditions_) conditions_->writeBlock(r.a, byteAt(f, 4), r.data);
      keepRecent(blockWrites_);
      if (r.a == 0 && byteAt(f, 4) == 0 && setupOnRegisters()) {
        for (int i = 0; i < kSetupWords; ++i)
          setup_[static_cast<std::size_t>(i)] =
              static_cast<std::uint16_t>(byteAt(r.data, 2 * i) | byteAt(r.data, 2 * i + 1) << 8);
        showSetup();
      }
      answer = shortAnswer(config_.address, r.code);
      break;
    }
    case 0x44:
      return registrationBlock(r, f);
    default:
      break;
  }
  return answerRequest(r, answer);
}

Answer Controller::prefixedFrame(const QByteArray& f, std::int64_t atUs) {
  Request r;
  r.framing = Request::Framing::Prefixed;
  r.code = byteAt(f, 1);
  r.subCode = byteAt(f, 2);
  r.n = wordBe(f, 3);
  r.data = f.mid(5, f.size() - 7);
  r.atUs = atUs;
  QByteArray answer;
  catchUp();
  if (r.code == 0x44 && (r.subCode == 1 || r.subCode == 2) && r.data.size() == 3) {
    r.a = byteAt(r.data, 0) << 8 | byteAt(r.data, 1);
    if (r.a < pages::kPageCount) {
      if (r.subCode == 1) {
        answer = pageAnswer(f, registration_->page(r.a));
      } else {
        registration_->setReadPage(r.a);
        registration_->show(state_);
        answer = pageAnswer(f, {});
      }
    }
  } else if (r.code == 0x46 && r.subCode == 0) {
    const QByteArray data = encodePrefixedState(state_, clockAt());
    const int total = static_cast<int>(data.size()) + 7;
    answer.append(f.left(3));
    answer.append(static_cast<char>(total >> 8));
    answer.append(static_cast<char>(total & 0xFF));
    answer.append(data);
    answer = kwzlink::withCrc(answer);
  }
  return answerRequest(r, answer);
}

// Function 0x44: A high byte 1 reads block N >> 8 (0..5) of the ring, 4096
// bytes from image offset 8192 + 4096 N; A = 0x0200 closes a download, A = 0
// moves the read position to the write position (the PC has the data, or
// clears the buffer). From the first block until A = 0 the ring stays as the
// PC is reading it: new records wait in the side buffer.
Answer Controller::registrationBlock(Request& r, const QByteArray& f) {
  r.a = wordBe(f, 2);
  r.n = byteAt(f, 4) << 8;
  lastBufferRequestMs_ = clockNowMs();
  catchUp();
  if (r.a >> 8 == 1) {
    const int block = byteAt(f, 4);
    if (!hasRing() || block > 5) return answerRequest(r, {});
    registration_->hold(Registration::BlockDownload, true);
    QByteArray a = f.left(2);
    a.append(static_cast<char>(block));
    a.append(registration_->read(ring::kRingFirstByte + block * ring::kBlockBytes, ring::kBlockBytes));
    a.append(2, '\0');  // two bytes the PC does not read, then the CRC: 4103 in all
    return answerRequest(r, kwzlink::withCrc(a));
  }
  if (r.a == 0) {
    registration_->taken();
    registration_->hold(Registration::BlockDownload, false);
    registration_->show(state_);
  }
  return answerRequest(r, shortAnswer(config_.address, r.code));
}

// A tdz6000 page answer: the request's first three bytes, the length, the
// three data bytes of the request, then the page (none for sub-code 2).
QByteArray Controller::pageAnswer(const QByteArray& f, const QByteArray& payload) const {
  const int total = 5 + 3 + static_cast<int>(payload.size()) + 2;
  QByteArray a = f.left(3);
  a.append(static_cast<char>(total >> 8));
  a.append(static_cast<char>(total & 0xFF));
  a.append(f.mid(5, 3));
  a.append(payload);
  return kwzlink::withCrc(a);
}

// A CRC-framed request ends here: recorded, and answered unless it asked for
// something this controller does not serve or a fault keeps it silent.
Answer Controller::answerRequest(Request& r, const QByteArray& answer) {
  Answer out;
  if (!answer.isEmpty()) out = spoil({{answer, config_.replyDelayUs}}, r.framing, true);
  r.answered = !out.isEmpty();
  record(r);
  return out;
}

// ---------------------------------------------------------------------------
// Faults

Answer Controller::spoil(Answer answer, Request::Framing framing, bool isRead) {
  if (faults_.isEmpty()) return answer;
  Fault& f = faults_.front();
  if (f.skip > 0) {
    --f.skip;
    return answer;
  }
  const Fault fault = f;
  if (f.times > 0 && --f.times == 0) faults_.removeFirst();

  switch (fault.kind) {
    case FaultKind::NoAnswer:
      return {};
    case FaultKind::LateAnswer:
      answer.front().delayUs += std::int64_t{fault.param > 0 ? fault.param : Fault::kDefaultLateMs} * 1000;
      return answer;
    case FaultKind::GarbageBefore:
      answer.front().bytes.prepend(garbage(fault.param > 0 ? fault.param : Fault::kDefaultGarbage));
      return answer;
    case FaultKind::Truncated: {
      int cut = fault.param > 0 ? fault.param : Fault::kDefaultTruncate;
      while (cut > 0 && !answer.isEmpty()) {
        QByteArray& last = answer.back().bytes;
        const int n = std::min<int>(cut, static_cast<int>(last.size()));
        last.chop(n);
        cut -= n;
        if (last.isEmpty()) answer.removeLast();
      }
      return answer;
    }
    case FaultKind::WrongAck: {
      QByteArray& first = answer.front().bytes;
      if (framing == Request::Framing::Memory || framing == Request::Framing::MemoryData) {
        // Flipping bit 0 keeps bit 5 set, so the byte still looks like a check byte.
        first[0] = static_cast<char>(first[0] ^ (fault.param > 0 ? fault.param : 0x01));
        return answer;
      }
      if (framing == Request::Framing::Prefixed) {
        first[2] = static_cast<char>(first[2] ^ 0x01);
        first.chop(2);
        first = kwzlink::withCrc(first);
        return answer;
      }
      // Protocol 1: the Modbus exception answer, "illegal function".
      return Answer{{shortAnswer(byteAt(first, 0), byteAt(first, 1) | 0x80, 0x01), answer.front().delayUs}};
    }
    case FaultKind::BadCheck: {
      QByteArray& last = answer.back().bytes;
      if (framing == Request::Framing::Memory && !isRead) {
        last[0] = static_cast<char>(last[0] ^ 0x01);  // nothing but the acknowledgement to spoil
      } else {
        last[last.size() - 1] = static_cast<char>(last[last.size() - 1] ^ 0x01);
      }
      return answer;
    }
  }
  return answer;
}

void Controller::record(Request request) {
  requests_.append(std::move(request));
  keepRecent(requests_);
}

}  // namespace sim
