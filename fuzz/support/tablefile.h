#pragma once

#include <QByteArray>
#include <QString>

// The readers of the external base take a path: the fuzzer's bytes go to a
// file of this name (in a directory of the process's own, removed at exit).
namespace fuzzing {

QString writeTableFile(const QByteArray& bytes, const QString& fileName);

}  // namespace fuzzing
