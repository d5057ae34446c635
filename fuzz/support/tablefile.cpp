/*
 * Writes fuzzer bytes to a named file inside one temporary directory shared by all calls, aborting
 * the process if the directory or a full write fails.
 */
#include "fuzz/support/tablefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzzing {

QString writeTableFile(const QByteArray& bytes, const QString& fileName) {
  static QTemporaryDir dir;
  if (!dir.isValid()) std::abort();
  const QString path = dir.filePath(fileName);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
  return path;
}

}  // namespace fuzzing
