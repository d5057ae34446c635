#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Files are written whole or not at all: the bytes go to a temporary file in
// the same directory, which is flushed and then renamed over the target. A
// power cut leaves either the old file or the new one, never a mixture.
namespace files {

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// As writeWhole, and then the file and its directory are synced: once this
// returns true, the file is on the disk under its name, whole, even if the
// power fails the next moment. For data that another copy is let go for.
bool writeWholeSynced(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The file's bytes to the disk.
bool syncFile(const QString& path, QString* error = nullptr);
// The directory's entries to the disk: a name created, renamed or removed
// there survives a power cut only after this.
bool syncDirectory(const QString& directory, QString* error = nullptr);

// Told the path of every sync that succeeded, on the thread that made it;
// tests follow with it what was made durable, and when. Empty: nobody.
void setSyncObserver(std::function<void(const QString& path)> observer);

// What the user is told of a file the user chose that could not be saved
// (an export, a printout saved as PDF): the path and the reason.
QString saveFailureText(const QString& path, const QString& error);

enum class ReadStatus { Ok, Missing, Failed };

// What readAll takes when the caller names no limit of its own.
constexpr qint64 kDefaultReadLimit = 16 * 1024 * 1024;

// The whole file, when it is a regular file of at most maxBytes bytes. A
// path that names anything else (a FIFO, which would block the reader until
// some writer came, a device such as /dev/zero, which never ends, a
// directory) or a larger file is Failed with a Polish reason, checked before
// more than maxBytes + 1 bytes are taken, so no file put where one is
// expected can hang the caller or fill its memory.
ReadStatus readAll(const QString& path, QByteArray* bytes, QString* error = nullptr,
                   qint64 maxBytes = kDefaultReadLimit);

}  // namespace files
