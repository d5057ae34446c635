/*
 * Deletes old dump files from one folder. dumpFileTime first checks the name against the
 * download's pattern and only then reads the time from it. deleteOldDumps walks every file, skips
 * any name with no time or with a time not older than the cutoff, and skips any dump that has a
 * pending mark. It reports each removal attempt as deleted or failed.
 */
#include "store/download/dumpretention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "store/download/pendingdumps.h"
#include "store/registration/dumpfile.h"

namespace store {

std::optional<DateTime> dumpFileTime(const QString& fileName) {
  // The extension is matched without regard to case: dumps copied over
  // from the older stations' folders come as "*.LOG".
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}_[0-9]+_\\.log$"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (!pattern.match(fileName).hasMatch()) return std::nullopt;
  return registration::timeOfDumpFile(fileName);
}

DumpRetentionResult deleteOldDumps(const QString& directory, DateTime now, int keepDays) {
  DumpRetentionResult result;
  // With keepDays 60 the cutoff is now minus 60 days; a dump timed exactly at the cutoff is kept,
  // since only earlier times are deleted.
  const DateTime cutoff = now.addDays(-keepDays);
  const QDir dir(directory);
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
    const auto when = dumpFileTime(info.fileName());
    if (!when || *when >= cutoff) continue;
    // The mark is the dump's path plus ".pending", so a mark alone keeps its dump.
    if (QFileInfo::exists(pendingMarkOf(info.filePath()))) continue;
    if (QFile::remove(info.filePath()))
      result.deleted.append(info.fileName());
    else
      result.failed.append(info.fileName());
  }
  return result;
}

}  // namespace store
