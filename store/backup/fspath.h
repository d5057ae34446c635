#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <filesystem>

// Paths of the backup copy between Qt's strings and std::filesystem, in the
// file system's own encoding, so that any name on disk survives the trip.
namespace store::backup {

inline std::filesystem::path toPath(const QString& s) {
  return std::filesystem::path(QFile::encodeName(s).toStdString());
}
inline QString fromPath(const std::filesystem::path& p) {
  return QFile::decodeName(QByteArray::fromStdString(p.native()));
}

}  // namespace store::backup
