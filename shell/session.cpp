/*
 * Reads the first command-line argument for the two start switches, and builds file paths under
 * the start-up directory.
 */
#include "shell/session.h"

#include <QDir>

namespace shell {

bool Session::autostart() const {
  return !arguments.isEmpty() && arguments.first().compare(QStringLiteral("/AUTOSTART"), Qt::CaseInsensitive) == 0;
}

bool Session::diagnosticsWanted() const {
  return !arguments.isEmpty() && arguments.first() == QStringLiteral("/diags");
}

QString Session::filePath(const QString& name) const { return QDir(startupDirectory).filePath(name); }

}  // namespace shell
