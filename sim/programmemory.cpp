/*
 * Keeps the steps and names of 50 programs in fixed slots, each padded or cut to 200 and 16 bytes,
 * so unset slots read as zeros. Protocol 0 reaches them through memory: select() picks the
 * program, and memoryWritten() lays every PC write over the 200-byte window at kWindowAddress and
 * over the name table. Protocol 1 uses selectors whose high byte names the kind and whose low byte
 * names the program. Names are stored 32 below the bytes the controller shows.
 */
#include "sim/programmemory.h"

#include <algorithm>

#include "common/cp1250.h"

namespace sim {

namespace {

// High bytes of the protocol 1 selectors.
constexpr int kReadSteps = 0x0400;
constexpr int kReadName = 0x0500;
constexpr int kWriteName = 0x0800;
constexpr int kWriteSteps = 0x0900;

// Cuts or zero-pads to exactly `size` bytes: three bytes for size 16 become those three and
// thirteen zeros.
QByteArray sized(const QByteArray& b, int size) {
  QByteArray out = b.left(size);
  out.append(QByteArray(size - out.size(), '\0'));
  return out;
}

// Replaces the bytes of `target` (which starts at `targetAt`) that the
// write of `bytes` at `at` covers.
void overlay(QByteArray& target, int targetAt, int at, const QByteArray& bytes) {
  // Only the overlap of the two address ranges is copied. A window at 0x100 of 200 bytes and a
  // 10-byte write at 0x160 copy into indexes 0x60..0x69, while disjoint ranges copy nothing.
  const int from = std::max(at, targetAt);
  const int to = std::min(at + static_cast<int>(bytes.size()), targetAt + static_cast<int>(target.size()));
  for (int a = from; a < to; ++a) target[a - targetAt] = bytes[a - at];
}

}  // namespace

// True only for these three model names.
bool takesPrograms(const QString& model) {
  return model == QLatin1String("pvx5300") || model == QLatin1String("pvx6741") || model == QLatin1String("pv900kor");
}

QByteArray ProgramMemory::steps(int n) const {
  return valid(n) ? sized(steps_[static_cast<std::size_t>(n - 1)], kProgramBytes) : QByteArray();
}

void ProgramMemory::setSteps(int n, const QByteArray& steps) {
  if (valid(n)) steps_[static_cast<std::size_t>(n - 1)] = sized(steps, kProgramBytes);
}

QByteArray ProgramMemory::nameBytes(int n) const {
  return valid(n) ? sized(names_[static_cast<std::size_t>(n - 1)], kNameBytes) : QByteArray();
}

QString ProgramMemory::name(int n) const {
  QByteArray shown = nameBytes(n);
  // Adding 32 turns the zero padding into blanks, and a stored 0x21 shows as 0x41.
  for (char& c : shown) c = static_cast<char>(static_cast<unsigned char>(c) + 32);
  return cp1250::decode(shown);
}

void ProgramMemory::setName(int n, const QString& name) {
  QByteArray b = cp1250::encode(name).left(kNameBytes);
  // Subtraction wraps modulo 256 for bytes below 32; the zero padding added afterward shows as
  // blanks.
  for (char& c : b) c = static_cast<char>(static_cast<unsigned char>(c) - 32);
  if (valid(n)) names_[static_cast<std::size_t>(n - 1)] = sized(b, kNameBytes);
}

QByteArray ProgramMemory::load(int n) const { return steps(n); }

// A number out of range clears the selection, so later window writes are ignored.
void ProgramMemory::select(int n) { selected_ = valid(n) ? n : 0; }

// Window writes go to the selected program only, while every name slot is checked, so one write
// spanning several names updates each of them.
void ProgramMemory::memoryWritten(int address, const QByteArray& bytes) {
  if (selected_ != 0) {
    QByteArray program = steps(selected_);
    overlay(program, kWindowAddress, address, bytes);
    setSteps(selected_, program);
  }
  for (int n = 1; n <= kPrograms; ++n) {
    QByteArray name = nameBytes(n);
    overlay(name, kNameTable + kNameBytes * (n - 1), address, bytes);
    names_[static_cast<std::size_t>(n - 1)] = name;
  }
}

std::optional<QByteArray> ProgramMemory::readBlock(int selector) const {
  // The low byte is the program and the high byte the kind: 0x0403 reads the steps of program 3.
  const int n = selector & 0xFF;
  if (!valid(n)) return std::nullopt;
  if ((selector & 0xFF00) == kReadSteps) return steps(n);
  if ((selector & 0xFF00) == kReadName) return nameBytes(n);
  return std::nullopt;
}

bool ProgramMemory::writeBlock(int selector, int half, const QByteArray& data) {
  const int n = selector & 0xFF;
  if (!valid(n)) return false;
  // Half 0 replaces bytes 0..99 and half 1 bytes 100..199; the data is cut or zero-padded to 100
  // bytes.
  if ((selector & 0xFF00) == kWriteSteps && (half == 0 || half == 1)) {
    QByteArray program = steps(n);
    program.replace(half * kWindowHalf, kWindowHalf, sized(data, kWindowHalf));
    setSteps(n, program);
    return true;
  }
  // A name is written whole, so only half 0 is accepted.
  if ((selector & 0xFF00) == kWriteName && half == 0) {
    names_[static_cast<std::size_t>(n - 1)] = sized(data, kNameBytes);
    return true;
  }
  return false;
}

}  // namespace sim
