#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>

#include "common/archivesettings.h"
#include "common/datetime.h"

// A station on disk for the archiver's tests: a program directory with
// station files, its database in "DANE" holding a simulated stretch of
// processes with their samples, and the archive directory "ARCH".
namespace archiver_testing {

struct Plant {
  QString root;
  QString dataDir() const { return root + QStringLiteral("/DANE"); }
  QString archiveDir() const { return root + QStringLiteral("/ARCH"); }
  QString settingsPath() const { return root + QStringLiteral("/arch_set.dat"); }
  ArchiveSettings settings() const;
};

// Creates the plant under `root`: `days` days of processes from `first`,
// `perDay` processes a day (at 06:00 and every 5 hours after), `samples`
// samples each, a minute apart; the default archiver settings.
Plant makePlant(const QString& root, DateTime first, int days, int perDay = 2, int samples = 12);

// What one database holds: process numbers and, per sample number, its
// process.
struct Content {
  QSet<qint64> processes;
  QHash<qint64, qint64> samples;  // sample Lp -> Lp_main
  QHash<qint64, QString> processDates;
};
Content contentOf(const QString& dataDir);

// The finished archives (not the ".part" ones) in the archive directory.
QStringList archivesIn(const QString& archiveDir);

}  // namespace archiver_testing
