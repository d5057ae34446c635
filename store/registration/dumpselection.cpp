#include "store/registration/dumpselection.h"

#include <QDir>

#include "store/registration/dumpfile.h"

namespace registration {

QStringList selectDumpFiles(const QStringList& names, const DumpSelection& selection) {
  QStringList taken;
  for (const QString& name : names) {
    if (selection.limit > 0 && taken.size() >= selection.limit) break;
    const std::optional<int> controller = controllerOfDumpFile(name);
    if (!controller || *controller < 0) continue;
    if (selection.controller && *controller != *selection.controller) continue;
    const DateTime when = timeOfDumpFile(name).value_or(DateTime{});
    if (when < selection.from || when > selection.to) continue;
    taken.append(name);
  }
  return taken;
}

QStringList dumpFilesIn(const QString& directory) {
  // The stations of old kept their dumps as "*.LOG" on a file system that
  // ignores case, and copies of them come over as they were: the extension
  // is matched in any case here as well.
  QDir dir(directory);
  dir.setNameFilters({QStringLiteral("*.log")});
  return dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

}  // namespace registration
