#pragma once

#include <QString>
#include <QStringList>

// The macros of the backup program's parameter template. The template is
// typed by an administrator; the directories come from settings and may
// hold blanks, quotes or text that looks like a macro, so the template is
// split into arguments first and each argument is then expanded on its
// own: whatever a directory holds, it stays inside its one argument.
namespace store::backup {

struct MacroValues {
  QString date;        // "<&DATA>": "yyyymmdd"
  QString programDir;  // "<&KATALOG_PROGRAM>"
  QString backupDir;   // "<&KATALOG_KOPIA>"
  QString dataDir;     // "<&KATALOG_DANE>", already absolute
};

// Today's date from the suite's clock, "yyyymmdd": the name of the day's
// copy and the value of "<&DATA>".
QString todayStamp();

// The database directory as the macros give it: a relative path (".\DANE",
// "./DANE", "DANE") is taken from the start-up directory.
QString absoluteDataDirectory(const QString& dataDir, const QString& startupDir);

// Every macro of `text` replaced in one pass from left to right; a value is
// never scanned again, so a directory named like a macro stays as it is.
// The short-name forms ("..._DOS>") give the same as the long ones: Linux
// paths have no short names.
QString expandMacros(const QString& text, const MacroValues& values);

// The template split into arguments as a shell would split it (blanks
// separate, double quotes group, "" inside quotes is one quote), then each
// argument expanded. No shell ever sees the result.
QStringList expandArguments(const QString& parameterTemplate, const MacroValues& values);

}  // namespace store::backup
