#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Where the database lives: the alias registry (an ini file in the user's
// configuration directory, standing in for the engine's alias list), the
// "/katalog:" argument, and the stale lock files of the old table engine.
namespace store::aliases {

constexpr const char* kDefaultAlias = "brevaldkwz";
constexpr const char* kDefaultPath = "./DANE";
// The password the old engine asked for, kept as a setting of the alias:
// engines that take a password get it from here; SQLite takes none.
constexpr const char* kDefaultPassword = "pondeku_vx";

class AliasRegistry {
 public:
  // "<configuration directory>/Brevald/aliasy.ini"
  static QString defaultFile();
  explicit AliasRegistry(QString file = defaultFile());

  const QString& file() const { return file_; }
  // The names of the aliases that have a path, as they were written, in
  // alphabetical order regardless of letter case.
  QStringList names() const;
  bool exists(const QString& alias) const;
  // The engine the alias is for ("SQLITE" as set() writes it); empty when
  // unknown or not written.
  QString driver(const QString& alias) const;
  // The alias's path as written (may be relative); empty when unknown.
  QString path(const QString& alias) const;
  // The alias's directory made absolute against the current directory.
  std::optional<QString> directory(const QString& alias) const;
  QString password(const QString& alias) const;
  // Writes the alias (names are case-insensitive); false when the file
  // cannot be written.
  bool set(const QString& alias, const QString& path, const QString& password = QString::fromLatin1(kDefaultPassword));

 private:
  QString file_;
};

// The alias named by "/katalog:NAME" as the first or the second argument
// (program name not included; the second wins); the default otherwise.
// The prefix is compared exactly, letter case included.
QString aliasFromArguments(const QStringList& arguments);

// The lock files the old engine left after a crash; removed so that data
// moved over from such an installation is not kept locked. Returns the
// files removed.
QStringList deleteStaleLockFiles(const QString& workingDirectory, const QString& dataDirectory);

}  // namespace store::aliases
