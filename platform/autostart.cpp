/*
 * Creates or removes the desktop autostart entry that starts the program after login. entryPath
 * follows the XDG config-home rules to find where the entry lives. entryText builds the entry's
 * text, quoting the program path with execArgument and escaping values with stringValue. apply
 * then writes that text, creating the directory if needed, or deletes the file at the given path.
 */
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/filewrite.h"

namespace platform::autostart {

QString entryPath() {
  // The XDG base directory rules: a relative or empty value is ignored.
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // With XDG_CONFIG_HOME unset, empty or relative (for example "cfg"), the entry goes under
  // ~/.config instead.
  if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::home().filePath(QStringLiteral(".config"));
  return QDir(config).filePath(QStringLiteral("autostart/") + QString::fromLatin1(kFileName));
}

// Backslash, newline, tab and carriage return become two-character escapes; every other character
// is copied unchanged.
QString stringValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    switch (c.unicode()) {
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString execArgument(const QString& argument) {
  // Inside double quotes '"', '`', '$' and '\' are escaped with a backslash;
  // '%' would start a field code and is doubled. The result is a string
  // value, so its backslashes are escaped once more.
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // Traced: a"b%c is quoted to "a\"b%%c", and stringValue then doubles its backslash to give
  // "a\\"b%%c".
  return stringValue(quoted);
}

QByteArray entryText(const QString& program, const QString& workingDirectory) {
  QString text = QStringLiteral(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=KWZ\n"
      "Comment=Monitor komór po starcie sesji\n");
  // Only the program path is quoted; kArgument is appended to it as it stands.
  text += QStringLiteral("Exec=") + execArgument(program) + QLatin1Char(' ') + QString::fromLatin1(kArgument) +
          QLatin1Char('\n');
  text += QStringLiteral("Path=") + stringValue(workingDirectory) + QLatin1Char('\n');
  text += QStringLiteral("Terminal=false\n");
  return text.toUtf8();
}

bool apply(bool wanted, const QString& program, const QString& workingDirectory, QString* error, const QString& path) {
  if (!wanted) {
    // A broken symlink reports no existence but is still a symlink, so it is removed; a path with
    // nothing there already counts as success.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    QFile file(path);
    if (file.remove()) return true;
    if (error) *error = file.errorString();
    return false;
  }
  const QString dir = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(dir)) {
    if (error) *error = QStringLiteral("Nie można utworzyć katalogu %1").arg(dir);
    return false;
  }
  // The program path is made absolute so the entry does not depend on the directory it is started
  // from.
  return files::writeWhole(path, entryText(QFileInfo(program).absoluteFilePath(), workingDirectory), error);
}

}  // namespace platform::autostart
