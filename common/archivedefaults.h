#pragma once

#include <QString>

#include "common/archivesettings.h"

// What a new station's "arch_set.dat" holds: processes older than a year
// move (to the end of a month) into "ARCHIWUM" beside the program, their
// samples with them; the station files go along.
ArchiveSettings defaultArchiveSettings(const QString& programDir, const QString& databaseDir);

// Writes the defaults (whole) when there is no file at `path`; an existing
// file is never touched. True when the file exists afterwards.
bool ensureArchiveSettings(const QString& path, const QString& programDir, const QString& databaseDir,
                           QString* error = nullptr);
