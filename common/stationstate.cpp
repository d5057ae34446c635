/*
 * Reads and writes the station state record. Both load paths first reset the flag, the name and
 * the kept bytes, so any failure leaves the defaults. loadFromBytes checks the size and the name
 * before taking the first kSize bytes. save starts from those kept bytes, then writes the flag and
 * the name over them.
 */
#include "common/stationstate.h"

#include "common/filewrite.h"
#include "common/pstring.h"

bool StationState::load(const QString& path, QString* error) {
  closedProperly = false;
  chartSettingsName.clear();
  read_.fill('\0', kSize);
  QByteArray bytes;
  if (files::readAll(path, &bytes, error, kMaxFileBytes) != files::ReadStatus::Ok) return false;
  return loadFromBytes(bytes, path, error);
}

bool StationState::loadFromBytes(const QByteArray& bytes, const QString& name, QString* error) {
  closedProperly = false;
  chartSettingsName.clear();
  read_.fill('\0', kSize);
  // Longer input is accepted; only its first 52 bytes are kept.
  if (bytes.size() < kSize) {
    if (error)
      *error = QStringLiteral("Plik %1 jest za krótki (%2 bajtów zamiast %3)").arg(name).arg(bytes.size()).arg(kSize);
    return false;
  }
  QString chartName;
  // The name is checked before anything is assigned, so a bad length byte leaves the defaults in
  // place.
  if (pstring::read(bytes, 1, kNameCapacity, &chartName) != pstring::Status::Ok) {
    if (error) *error = QStringLiteral("Plik %1: bajt długości nazwy przekracza rozmiar pola").arg(name);
    return false;
  }
  read_ = bytes.left(kSize);
  closedProperly = bytes[0] != 0;
  chartSettingsName = chartName;
  return true;
}

bool StationState::save(const QString& path, QString* error) const {
  QByteArray bytes = read_;
  // Only bytes 0-31 carry over from the last read; the rest of the record goes out as zeros.
  bytes.replace(32, kSize - 32, QByteArray(kSize - 32, '\0'));
  bytes[0] = closedProperly ? 1 : 0;
  if (const auto status = pstring::write(&bytes, 1, kNameCapacity, chartSettingsName); status != pstring::Status::Ok) {
    if (error) *error = QStringLiteral("Nazwa ustawień wykresu: %1").arg(pstring::statusText(status));
    return false;
  }
  return files::writeWhole(path, bytes, error);
}
