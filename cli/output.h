#pragma once

#include <QJsonDocument>
#include <QString>

// Standard output and error of kwz, UTF-8 whatever the locale says.
namespace cli {

void out(const QString& text);  // a line on standard output
void err(const QString& text);  // a line on standard error
void outJson(const QJsonDocument& doc);
// Prints the message on standard error and returns the exit status 1 (or `status`).
int fail(const QString& message, int status = 1);

}  // namespace cli
