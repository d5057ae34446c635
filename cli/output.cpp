/*
 * Writes UTF-8 lines to stdout or stderr and flushes each one, so the two streams keep their
 * order.
 */
#include "cli/output.h"

#include <cstdio>

namespace cli {

void out(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void err(const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// toJson ends with a newline; trimming it avoids a blank line once out adds its own.
void outJson(const QJsonDocument& doc) { out(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed()); }

int fail(const QString& message, int status) {
  err(QStringLiteral("kwz: ") + message);
  return status;
}

}  // namespace cli
