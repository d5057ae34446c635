/*
 * Keeps named database locations in an ini file, one group per alias, holding the keys NAME,
 * DRIVER, PATH and PASSWORD. Every method opens the file afresh through QSettings, so a read sees
 * whatever the last set() wrote. The same file also reads the alias from the command-line
 * arguments and removes the lock files that the old table engine left behind.
 */
#include "store/access/aliases.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace store::aliases {

namespace {
const QString kGroupPrefix = QStringLiteral("alias_");
// The group name is lower-cased, so "Dane" and "dane" look up and overwrite the same alias.
QString group(const QString& alias) { return kGroupPrefix + alias.toLower(); }
}  // namespace

QString AliasRegistry::defaultFile() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
      .filePath(QStringLiteral("Brevald/aliasy.ini"));
}

AliasRegistry::AliasRegistry(QString file) : file_(std::move(file)) {}

QStringList AliasRegistry::names() const {
  QSettings s(file_, QSettings::IniFormat);
  QStringList out;
  for (const QString& g : s.childGroups()) {
    // Groups whose PATH is missing or empty are left out, as are groups without the prefix.
    if (!g.startsWith(kGroupPrefix) || s.value(g + QStringLiteral("/PATH")).toString().isEmpty()) continue;
    // The group is the lower-cased name; NAME keeps the letter case it was given.
    const QString name = s.value(g + QStringLiteral("/NAME")).toString();
    // Falls back to the lower-cased group suffix when NAME was never written.
    out.append(name.isEmpty() ? g.mid(kGroupPrefix.size()) : name);
  }
  out.sort(Qt::CaseInsensitive);
  return out;
}

QString AliasRegistry::driver(const QString& alias) const {
  QSettings s(file_, QSettings::IniFormat);
  return s.value(group(alias) + QStringLiteral("/DRIVER")).toString();
}

bool AliasRegistry::exists(const QString& alias) const {
  QSettings s(file_, QSettings::IniFormat);
  return s.contains(group(alias) + QStringLiteral("/PATH"));
}

// Differs from path() by resolving a relative path against the current directory at call time, so
// "./DANE" under /opt/x becomes /opt/x/DANE. An empty path gives no value at all, not an empty
// string.
std::optional<QString> AliasRegistry::directory(const QString& alias) const {
  QSettings s(file_, QSettings::IniFormat);
  const QString path = s.value(group(alias) + QStringLiteral("/PATH")).toString();
  if (path.isEmpty()) return std::nullopt;
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString AliasRegistry::path(const QString& alias) const {
  QSettings s(file_, QSettings::IniFormat);
  return s.value(group(alias) + QStringLiteral("/PATH")).toString();
}

QString AliasRegistry::password(const QString& alias) const {
  QSettings s(file_, QSettings::IniFormat);
  return s.value(group(alias) + QStringLiteral("/PASSWORD")).toString();
}

bool AliasRegistry::set(const QString& alias, const QString& path, const QString& password) {
  // Creates the folder the file lives in, so that the first write of a new registry can succeed.
  QDir().mkpath(QFileInfo(file_).absolutePath());
  QSettings s(file_, QSettings::IniFormat);
  s.beginGroup(group(alias));
  s.setValue(QStringLiteral("NAME"), alias);
  s.setValue(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
  s.setValue(QStringLiteral("PATH"), path);
  s.setValue(QStringLiteral("PASSWORD"), password);
  s.endGroup();
  // Flushes the file now, so that status() reports a failed write before the call returns.
  s.sync();
  return s.status() == QSettings::NoError;
}

QString aliasFromArguments(const QStringList& arguments) {
  static const QString prefix = QStringLiteral("/katalog:");
  QString alias = QString::fromLatin1(kDefaultAlias);
  // Only the first two arguments are checked, and a later match replaces an earlier one. An
  // argument that consists of the prefix alone gives an empty name.
  for (int i = 0; i < 2 && i < arguments.size(); ++i)
    if (arguments[i].startsWith(prefix)) alias = arguments[i].mid(prefix.size());
  return alias;
}

QStringList deleteStaleLockFiles(const QString& workingDirectory, const QString& dataDirectory) {
  const QDir work(workingDirectory);
  QStringList candidates{work.filePath(QStringLiteral("PDOXUSRS.NET")),
                         work.filePath(QStringLiteral("dane/PARADOX.LCK")),
                         work.filePath(QStringLiteral("dane/PDOXUSRS.LCK"))};
  if (!dataDirectory.isEmpty()) {
    const QDir data(dataDirectory);
    candidates.append(data.filePath(QStringLiteral("PARADOX.LCK")));
    candidates.append(data.filePath(QStringLiteral("PDOXUSRS.LCK")));
  }
  QStringList removed;
  for (const QString& c : candidates) {
    const QString clean = QDir::cleanPath(c);
    // Cleaned paths are compared, so a data directory that equals work/dane removes each file only
    // once. Only the files actually deleted are returned.
    if (QFile::exists(clean) && !removed.contains(clean) && QFile::remove(clean)) removed.append(clean);
  }
  return removed;
}

}  // namespace store::aliases
