#pragma once

#include <QString>

namespace shell {

struct Session;

// The event logged when a station started by the desktop session finds no
// "arch_set.dat".
constexpr int kEventArchiveSettingsMissing = 5012;

// What every failed backup copy shows.
QString backupFailedText();
// The question before a copy that is not made without one.
QString backupQuestionText();
// Shown when "arch_set.dat" cannot be found.
QString archiveSettingsMissingText();

// The database directory a backup copies and the macros name: the data
// module's; empty without one.
QString backupDataDirectory(const Session& session);

}  // namespace shell
