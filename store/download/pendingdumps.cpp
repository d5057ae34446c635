/*
 * Keeps a mark file beside each dump whose import has not committed; the mark holds the type text
 * the dump was read with. markPending writes the mark durably and unmarkPending deletes it.
 * pendingDumps lists one controller's marks and gives back each dump's path and type text.
 */
#include "store/download/pendingdumps.h"

#include <QDir>
#include <QFile>

#include "common/filewrite.h"
#include "store/registration/dumpfile.h"

namespace store {

namespace {

const QString kMarkSuffix = QStringLiteral(".pending");

}  // namespace

QString pendingMarkOf(const QString& dumpFile) { return dumpFile + kMarkSuffix; }

bool markPending(const QString& dumpFile, const QString& typeText, QString* error) {
  return files::writeWholeSynced(pendingMarkOf(dumpFile), typeText.toUtf8(), error);
}

void unmarkPending(const QString& dumpFile) { QFile::remove(pendingMarkOf(dumpFile)); }

QList<PendingDump> pendingDumps(const QString& directory, int controller) {
  const QDir dir(directory);
  const QString pattern = QStringLiteral("*_%1_.log").arg(controller) + kMarkSuffix;
  QList<PendingDump> out;
  // The names begin with the time as yyyy-mm-dd hhnnss: by name is oldest first.
  for (const QString& mark : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
    // The glob alone is not relied on: the controller is read from the mark's name and compared.
    if (registration::controllerOfDumpFile(mark) != controller) continue;
    PendingDump pending;
    pending.file = dir.filePath(mark.chopped(kMarkSuffix.size()));
    QByteArray typeText;
    // A mark that cannot be read still lists its dump, with an empty type text.
    if (files::readAll(dir.filePath(mark), &typeText, {}, 4096) == files::ReadStatus::Ok)
      pending.typeText = QString::fromUtf8(typeText);
    out.append(pending);
  }
  return out;
}

}  // namespace store
