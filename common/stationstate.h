#pragma once

#include <QByteArray>
#include <QString>

// "setpro.dat": the 52-byte station state record written at start (flag
// cleared, so a crash shows at the next start) and at a proper close.
class StationState {
 public:
  static constexpr int kSize = 52;
  static constexpr int kNameCapacity = 30;
  static constexpr const char* kFileName = "setpro.dat";

  bool closedProperly = false;
  QString chartSettingsName;  // the chart-settings row in use

  // A missing or unreadable file leaves the defaults (not closed properly,
  // no name) and returns false with the reason. Anything but a regular file
  // of at most kMaxFileBytes is unreadable.
  bool load(const QString& path, QString* error = nullptr);
  // The same for bytes already in memory; `name` stands for the file in the
  // messages.
  bool loadFromBytes(const QByteArray& bytes, const QString& name, QString* error = nullptr);
  static constexpr qint64 kMaxFileBytes = 64 * 1024;
  // Bytes 32-51 are written as zeros; a name longer than 30 characters or
  // outside code page 1250 is refused before anything is written.
  bool save(const QString& path, QString* error = nullptr) const;

 private:
  QByteArray read_ = QByteArray(kSize, '\0');  // the record as last read, so unused name bytes survive
};
