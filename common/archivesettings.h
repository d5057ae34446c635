#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// "arch_set.dat", the archiver's settings, shared by two programs: the
// archiver owns the whole file (ArchiveSettings); the main program's
// parameters window reads its first 739 bytes and patches bytes 0-716 in
// place (ArchiveSettingsMainPart). Integers are 32-bit little-endian.
namespace archfile {
constexpr const char* kFileName = "arch_set.dat";
constexpr int kFixedSize = 1518;     // everything before the counted lists
constexpr int kEntrySize = 250;      // one list entry: length byte + 249
constexpr int kMainReadSize = 739;   // bytes 0-738
constexpr int kMainWriteSize = 717;  // bytes 0-716
// Anything but a regular file of at most this size is unreadable: some
// sixteen thousand list entries, far more than an archiver is given.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
}  // namespace archfile

struct ArchiveSettings {
  QString programDir;  // 250
  QString archiveDir;  // 250
  bool move = false;
  bool verify = false;
  std::int32_t daysToKeep = 0;
  bool roundToMonth = false;
  std::int32_t minRemaining = 0;
  std::int32_t minArchived = 0;
  QString databaseDir;  // 199
  bool askBeforeRun = false;
  QString dataDirName;       // 20
  QString processTable;      // 20
  QString processIndex;      // 20
  QString processDateField;  // 20
  QByteArray reserved = QByteArray(716, '\0');
  QStringList files;  // each up to 249
  QStringList tables;
  QStringList conditions;

  // Bytes of the fields as last read, so padding after a text (whatever the
  // archiver left there) goes back unchanged when the text is unchanged.
  QByteArray readFixed;
  QList<QByteArray> readFiles, readTables, readConditions;

  // Returns false with a Polish message when the file is missing, shorter
  // than its fixed part, a length byte runs past its field, or a count runs
  // past the end of the file; the settings are then left untouched.
  bool load(const QString& path, QString* error = nullptr);
  // The same for bytes already in memory; `name` stands for the file in the
  // messages.
  bool loadFromBytes(const QByteArray& bytes, const QString& name, QString* error = nullptr);
  bool save(const QString& path, QString* error = nullptr) const;
  // The whole file as save() writes it; empty, with the reason in *error,
  // when a text does not fit its field.
  QByteArray encode(QString* error = nullptr) const;
};

struct ArchiveSettingsMainPart {
  QString programDir;
  QString archiveDir;
  std::int32_t daysToKeep = 0;
  bool roundToMonth = false;
  QString databaseDir;
  bool askBeforeRun = false;  // read only
  QString dataDirName;        // read only

  bool load(const QString& path, QString* error = nullptr);
  bool loadFromBytes(const QByteArray& bytes, const QString& name, QString* error = nullptr);
  // Patches this program's fields within bytes 0-716 of the existing file;
  // bytes 502-503 and 509-516 and everything from byte 717 on stay as they
  // are on disk. The file is rewritten whole (temporary file, rename), never
  // created or extended: a missing or too short file is left alone.
  bool save(const QString& path, QString* error = nullptr) const;
};
