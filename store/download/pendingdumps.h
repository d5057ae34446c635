#pragma once

#include <QList>
#include <QString>

// Dumps whose import has not gone in yet. A dump is marked before the
// controller is told it may let go of the data, and the mark is removed once
// the import committed; a mark still there means the file may be the only
// copy of those records, so the next download of that controller imports it
// before it reads anything new.
namespace store {

struct PendingDump {
  QString file;      // the dump file
  QString typeText;  // TypSterow it was read with: how it is decoded
};

// "<dump file>.pending": beside the dump, and not a "*_<n>_.log" name, so the
// windows' lists of dump files never show it.
QString pendingMarkOf(const QString& dumpFile);
// Marks the dump pending, synced with its directory: false when the mark
// could not be made durable.
bool markPending(const QString& dumpFile, const QString& typeText, QString* error = nullptr);
// Not synced: a removal lost to a power cut brings back a mark whose dump
// went in already, and importing that again stores nothing twice.
void unmarkPending(const QString& dumpFile);
// The controller's pending dumps in `directory`, oldest first.
QList<PendingDump> pendingDumps(const QString& directory, int controller);

}  // namespace store
