#pragma once

#include <QByteArray>
#include <QString>

// The desktop's autostart entry of the main program: a file
// "wkwz.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart by
// default) that starts the program with "/autostart" when the user's
// session begins.
namespace platform::autostart {

constexpr const char* kFileName = "wkwz.desktop";
constexpr const char* kArgument = "/autostart";

QString entryPath();

// One argument of an Exec line: quoted, with the characters that quoting
// leaves special escaped, and written as a desktop-entry string value.
QString execArgument(const QString& argument);
// A desktop-entry string value (Path, Name): backslashes and control
// characters escaped.
QString stringValue(const QString& value);

// The whole entry: `program` started with "/autostart" in
// `workingDirectory` (the program reads its station files from the current
// directory).
QByteArray entryText(const QString& program, const QString& workingDirectory);

// Writes the entry (whole, never half) when `wanted`, otherwise removes it
// if it exists. False with the reason when the file could not be written
// or removed.
bool apply(bool wanted, const QString& program, const QString& workingDirectory, QString* error = nullptr,
           const QString& path = entryPath());

}  // namespace platform::autostart
