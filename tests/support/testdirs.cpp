/*
 * Helpers for tests: a temporary directory, paths under the project's data and build directories,
 * and reading, writing and copying files with problems reported as test failures.
 */
#include "tests/support/testdirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testing_support {

TempDir::TempDir() { EXPECT_TRUE(dir_.isValid()); }

// An empty name gives the directory itself.
QString TempDir::path(const QString& name) const { return name.isEmpty() ? dir_.path() : dir_.filePath(name); }

QString dataFile(const QString& name) { return QStringLiteral(KWZ_TEST_DATA "/") + name; }

QByteArray readFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// ASSERT in a void helper leaves only this function; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

void copyFiles(const QString& from, const QString& to) {
  const QDir source(from);
  QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = QDir(to).filePath(source.relativeFilePath(file));
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy does not overwrite, so an earlier copy is removed first.
    QFile::remove(target);
    QFile::copy(file, target);
  }
}

QString binary(const QString& relativePath) { return QStringLiteral(KWZ_BIN_DIR) + QLatin1Char('/') + relativePath; }

}  // namespace testing_support
