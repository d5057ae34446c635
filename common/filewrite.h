#pragma once

#include <QByteArray>
#include <QString>

// Files are written whole or not at all: the bytes go to a temporary file in
// the same directory, which is flushed and then renamed over the target. A
// power cut leaves either the old file or the new one, never a mixture.
namespace files {

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

enum class ReadStatus { Ok, Missing, Failed };
ReadStatus readAll(const QString& path, QByteArray* bytes, QString* error = nullptr);

}  // namespace files
