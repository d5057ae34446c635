/*
 * Turns the backup program's parameter template into its argument list: the day's stamp comes from
 * the suite's clock, the data directory is made absolute against the start-up directory, and each
 * argument of the split template is expanded on its own.
 */
#include "store/backup/macros.h"

#include <QDir>
#include <QProcess>
#include <array>
#include <utility>

#include "common/clock.h"

namespace store::backup {

QString todayStamp() {
  const DateTime now = Clock::current().now();
  // Each field is zero-padded to its width, so month 3 and day 7 give "03" and "07", and a
  // four-digit year always gives eight digits.
  return QStringLiteral("%1%2%3")
      .arg(now.year(), 4, 10, QLatin1Char('0'))
      .arg(now.month(), 2, 10, QLatin1Char('0'))
      .arg(now.day(), 2, 10, QLatin1Char('0'));
}

QString absoluteDataDirectory(const QString& dataDir, const QString& startupDir) {
  QString path = dataDir;
  // Settings carried over from a Windows station still say ".\DANE".
  if (path.startsWith(QLatin1String(".\\"))) path = QStringLiteral("./") + path.mid(2);
  if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
  // cleanPath drops "." and "..": "./DANE" under start-up directory "/opt/x" becomes
  // "/opt/x/DANE".
  return QDir::cleanPath(QDir(startupDir).absoluteFilePath(path));
}

QString expandMacros(const QString& text, const MacroValues& values) {
  // Every macro ends with '>', so none is a prefix of another and the order of this table never
  // changes which one matches.
  const std::array<std::pair<QLatin1String, const QString*>, 7> macros = {{
      {QLatin1String("<&DATA>"), &values.date},
      {QLatin1String("<&KATALOG_PROGRAM>"), &values.programDir},
      {QLatin1String("<&KATALOG_KOPIA>"), &values.backupDir},
      {QLatin1String("<&KATALOG_PROGRAM_DOS>"), &values.programDir},
      {QLatin1String("<&KATALOG_KOPIA_DOS>"), &values.backupDir},
      {QLatin1String("<&KATALOG_DANE>"), &values.dataDir},
      {QLatin1String("<&KATALOG_DANE_DOS>"), &values.dataDir},
  }};
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text.at(i) == QLatin1Char('<')) {
      for (const auto& [macro, value] : macros) {
        if (QStringView(text).mid(i).startsWith(macro)) {
          out += *value;
          i += macro.size();
          replaced = true;
          break;
        }
      }
    }
    // A '<' that starts no macro, such as "<&X>", is copied as it is, and the scan goes on from
    // the next character.
    if (!replaced) out += text.at(i++);
  }
  return out;
}

QStringList expandArguments(const QString& parameterTemplate, const MacroValues& values) {
  QStringList arguments = QProcess::splitCommand(parameterTemplate);
  for (QString& argument : arguments) argument = expandMacros(argument, values);
  return arguments;
}

}  // namespace store::backup
