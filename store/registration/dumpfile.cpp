#include "store/registration/dumpfile.h"

#include <QFileInfo>

namespace registration {

QString dumpFileName(DateTime when, int controller) {
  return when.fileStamp() + QLatin1Char('_') + QString::number(controller) + QStringLiteral("_.log");
}

std::optional<int> controllerOfDumpFile(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype first = name.indexOf(QLatin1Char('_'));
  if (first < 0) return std::nullopt;
  const qsizetype next = name.indexOf(QLatin1Char('_'), first + 1);
  if (next < 0) return std::nullopt;
  bool ok = false;
  const int id = name.mid(first + 1, next - first - 1).toInt(&ok);
  return ok ? std::optional<int>(id) : std::nullopt;
}

}  // namespace registration
