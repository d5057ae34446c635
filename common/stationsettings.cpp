/*
 * Holds the station's settings as one fixed-size byte record and reads and writes its fields
 * through the kFields table of keys, offsets, kinds and sizes. load fills the record from a file
 * through files::readAll and loadFromBytes, which checks the size and every text slot; save writes
 * it back whole. Every accessor takes a field's starting offset and finds its entry through
 * fieldAt. load and save share unusableFile_: a file that was unreadable or of the wrong size is
 * set aside by the next save to that path before it is overwritten.
 */
#include "common/stationsettings.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <stdexcept>

#include "common/clock.h"
#include "common/filewrite.h"
#include "common/pstring.h"

namespace {

using K = StationSettings::Kind;
using S = StationSettings;

// Text entries give a capacity, TextList entries a capacity and a count, and Byte and Word entries
// a count of 1 and an allowed range; registerNames holds 7 texts of up to 40 characters.
constexpr std::array<StationSettings::Field, 31> kFields = {{
    {"backupDir", S::BackupDir, K::Text, 250},
    {"backupProgram", S::BackupProgram, K::Text, 250},
    {"backupParams", S::BackupParams, K::Text, 250},
    {"backupMode", S::BackupMode, K::Byte, 0, 1, 0, 3},
    {"backupActive", S::BackupActive, K::Flag},
    {"backupHour", S::BackupHour, K::Byte, 0, 1, 0, 23},
    {"backupMinute", S::BackupMinute, K::Byte, 0, 1, 0, 59},
    {"idMode", S::IdMode, K::Word, 0, 1, 0, 2},
    {"noVerifyAfterBadEnd", S::NoVerifyAfterBadEnd, K::Flag},
    {"externalBase", S::ExternalBase, K::Flag},
    {"externalIdField", S::ExternalIdField, K::Text, 100},
    {"externalNameField", S::ExternalNameField, K::Text, 100},
    {"externalCoding", S::ExternalCoding, K::Byte, 0, 1, 0, 1},
    {"chartButtonForOperator", S::ChartButtonForOperator, K::Flag},
    {"externalBasePath", S::ExternalBasePath, K::Text, 250},
    {"networkDataDir", S::NetworkDataDir, K::Text, 100},
    {"networkControlDir", S::NetworkControlDir, K::Text, 100},
    {"autostart", S::Autostart, K::Flag},
    {"openMonitorAtNextTick", S::OpenMonitorAtNextTick, K::Flag},
    {"externalMonthField", S::ExternalMonthField, K::Text, 40},
    {"externalYearField", S::ExternalYearField, K::Text, 40},
    {"nameForId0000", S::NameForId0000, K::Flag},
    {"registerNames", S::RegisterNames, K::TextList, 40, 7},
    {"userIdMask", S::UserIdMask, K::Text, 8},
    {"alternativePort", S::AlternativePort, K::Flag},
    {"tdzThawingMode", S::TdzThawingMode, K::Flag},
    {"smokeLabel", S::SmokeLabel, K::Text, 16},
    {"tdzStepNames", S::TdzStepNames, K::TextList, 16, 6},
    {"rs485Automat", S::Rs485Automat, K::Flag},
    {"choosePrinter", S::ChoosePrinter, K::Flag},
    {"noPortTypeRecognition", S::NoPortTypeRecognition, K::Flag},
}};

}  // namespace

// registerNames takes 7 × (40 + 1) = 287 bytes.
int StationSettings::Field::size() const {
  switch (kind) {
    case Kind::Text:
      return capacity + 1;
    case Kind::TextList:
      return count * (capacity + 1);
    case Kind::Flag:
    case Kind::Byte:
      return 1;
    case Kind::Word:
      return 2;
  }
  return 0;
}

std::span<const StationSettings::Field> StationSettings::fields() { return kFields; }

const StationSettings::Field* StationSettings::field(const QString& key) {
  for (const auto& f : kFields)
    if (key == QLatin1String(f.key)) return &f;
  return nullptr;
}

// Only a field's starting offset is found; an offset inside a field, or any other, throws, so
// every accessor below fails loudly on a wrong offset.
const StationSettings::Field& StationSettings::fieldAt(int offset) {
  for (const auto& f : kFields)
    if (f.offset == offset) return f;
  throw std::logic_error("no station field at this offset");
}

// A new record is kSize zero bytes: every text empty, every number 0.
StationSettings::StationSettings() : record_(kSize, '\0') {}

// Both resets come first, so a failure leaves defaults and no stale mark. A missing file is not
// marked, so save simply creates it; a file readAll refused, or one of the wrong size, is marked.
StationSettings::LoadResult StationSettings::load(const QString& path) {
  record_.fill('\0', kSize);
  unusableFile_.clear();
  QByteArray bytes;
  QString error;
  switch (files::readAll(path, &bytes, &error, kMaxFileBytes)) {
    case files::ReadStatus::Missing:
      return {LoadStatus::Missing, error};
    case files::ReadStatus::Failed:
      unusableFile_ = path;
      return {LoadStatus::Unreadable, error};
    case files::ReadStatus::Ok:
      break;
  }
  LoadResult result = loadFromBytes(bytes, path);
  if (result.status == LoadStatus::WrongSize) unusableFile_ = path;
  return result;
}

// A wrong size keeps the zeroed record. Otherwise the bytes are kept even with damaged slots,
// since reading cuts such a text to its capacity; a list slot is named by its 1-based position, so
// index 2 of registerNames appears as registerNames[3].
StationSettings::LoadResult StationSettings::loadFromBytes(const QByteArray& bytes, const QString& name) {
  record_.fill('\0', kSize);
  if (bytes.size() != kSize) {
    return {LoadStatus::WrongSize, QStringLiteral("Plik %1 ma %2 bajtów zamiast %3; przyjęto ustawienia domyślne.")
                                       .arg(name)
                                       .arg(bytes.size())
                                       .arg(kSize)};
  }
  record_ = bytes;
  QStringList damaged;
  for (const auto& f : kFields) {
    if (f.kind != Kind::Text && f.kind != Kind::TextList) continue;
    for (int i = 0; i < f.count; ++i) {
      QString ignored;
      if (pstring::read(record_, static_cast<std::size_t>(textOffset(f, i)), static_cast<std::size_t>(f.capacity),
                        &ignored) != pstring::Status::Ok)
        damaged.append(f.count > 1 ? QStringLiteral("%1[%2]").arg(QLatin1String(f.key)).arg(i + 1)
                                   : QString::fromLatin1(f.key));
    }
  }
  if (!damaged.isEmpty())
    return {LoadStatus::DamagedField,
            QStringLiteral("Plik %1: bajt długości przekracza rozmiar pola: %2").arg(name, damaged.join(", "))};
  return {};
}

// The file is set aside only when it is the marked path and still exists; a DamagedField load
// leaves no mark, so such a file is overwritten in place.
bool StationSettings::save(const QString& path, QString* error) {
  if (!unusableFile_.isEmpty() && QFileInfo(unusableFile_).absoluteFilePath() == QFileInfo(path).absoluteFilePath() &&
      QFile::exists(path)) {
    const QString aside = path + QStringLiteral(".bad-") + Clock::current().now().fileStamp();
    // What is no ordinary file of a plausible size (a FIFO, a device, a huge
    // file) is moved aside: copying it could block or never end.
    const QFileInfo found(path);
    const bool copy = found.isFile() && found.size() <= kMaxFileBytes;
    if (!(copy ? QFile::copy(path, aside) : QFile::rename(path, aside))) {
      if (error) *error = QStringLiteral("Nie można zachować uszkodzonego pliku %1 jako %2").arg(path, aside);
      return false;
    }
  }
  if (!files::writeWhole(path, record_, error)) return false;
  // Cleared only after a successful write, so after a failed save the next save sets the file
  // aside again.
  unusableFile_.clear();
  return true;
}

// Slot i of a list lies i × (capacity + 1) bytes past the field's start: registerNames slot 2
// starts 82 bytes in.
int StationSettings::textOffset(const Field& f, int index) const { return f.offset + index * (f.capacity + 1); }

// The read status is dropped: a damaged slot yields its text cut to the capacity.
QString StationSettings::text(int offset, int index) const {
  const Field& f = fieldAt(offset);
  QString out;
  pstring::read(record_, static_cast<std::size_t>(textOffset(f, index)), static_cast<std::size_t>(f.capacity), &out);
  return out;
}

QStringList StationSettings::texts(int offset) const {
  const Field& f = fieldAt(offset);
  QStringList out;
  for (int i = 0; i < f.count; ++i) out.append(text(offset, i));
  return out;
}

int StationSettings::number(int offset) const {
  const Field& f = fieldAt(offset);
  const auto byte = [this](int at) { return static_cast<unsigned char>(record_[at]); };
  // A Word is little-endian: bytes 0x34, 0x12 read as 0x1234 = 4660.
  return f.kind == Kind::Word ? byte(offset) | (byte(offset + 1) << 8) : byte(offset);
}

// Checks kind, then the 0-based index (reported as 1-based), then calls pstring::write, which
// writes nothing when it refuses the text.
QString StationSettings::setText(int offset, const QString& value, int index) {
  const Field& f = fieldAt(offset);
  if (f.kind != Kind::Text && f.kind != Kind::TextList)
    return QStringLiteral("Pole %1 nie jest tekstem").arg(QLatin1String(f.key));
  if (index < 0 || index >= f.count)
    return QStringLiteral("Pole %1 ma pozycje 1–%2").arg(QLatin1String(f.key)).arg(f.count);
  const auto status = pstring::write(&record_, static_cast<std::size_t>(textOffset(f, index)),
                                     static_cast<std::size_t>(f.capacity), value);
  if (status == pstring::Status::TooLong)
    return QStringLiteral("Tekst pola %1 jest za długi: %2 znaków, najwyżej %3")
        .arg(QLatin1String(f.key))
        .arg(value.size())
        .arg(f.capacity);
  if (status != pstring::Status::Ok)
    return QStringLiteral("Pole %1: %2").arg(QLatin1String(f.key), pstring::statusText(status));
  return {};
}

// The range is checked before any byte is written; a Word's high byte goes to offset + 1, so
// idMode 2 is stored as 0x02 then 0x00.
QString StationSettings::setNumber(int offset, int value) {
  const Field& f = fieldAt(offset);
  if (f.kind == Kind::Text || f.kind == Kind::TextList)
    return QStringLiteral("Pole %1 nie jest liczbą").arg(QLatin1String(f.key));
  if (value < f.min || value > f.max)
    return QStringLiteral("Wartość %1 pola %2 poza zakresem %3–%4")
        .arg(value)
        .arg(QLatin1String(f.key))
        .arg(f.min)
        .arg(f.max);
  record_[offset] = static_cast<char>(value & 0xFF);
  if (f.kind == Kind::Word) record_[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
  return {};
}

// An empty field falls back to eight characters, the field's full capacity.
QString StationSettings::userIdMaskOrDefault() const {
  const QString v = text(UserIdMask);
  return v.isEmpty() ? QStringLiteral("XXXXXXXX") : v;
}

QString StationSettings::smokeLabelOrDefault() const {
  const QString v = text(SmokeLabel);
  return v.isEmpty() ? QStringLiteral("Temp. dymu") : v;
}
