#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A fresh directory removed at the end of the test.
class TempDir {
 public:
  TempDir();
  QString path(const QString& name = {}) const;

 private:
  QTemporaryDir dir_;
};

// A file under tests/data.
QString dataFile(const QString& name);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// Every file below `from` copied to the same place below `to` (a run's
// files kept for a look afterwards).
void copyFiles(const QString& from, const QString& to);
// A program built by this project (kwz, kwz-sim).
QString binary(const QString& relativePath);

}  // namespace testing_support
