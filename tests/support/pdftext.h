#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What a printout says, read back from its PDF by pdftotext as a person
// reading the paper would: text laid out as printed.
namespace testing_support {

// One page (counted from 1), or every page with 0; empty when pdftotext
// failed.
inline QString pdfText(const QString& pdf, int page = 0) {
  QStringList args{QStringLiteral("-layout")};
  if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
  args << pdf << QStringLiteral("-");
  QProcess p;
  p.start(QStringLiteral("pdftotext"), args);
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext ends every page with a form feed.
inline int pdfPages(const QString& pdf) { return static_cast<int>(pdfText(pdf).count(QLatin1Char('\f'))); }

}  // namespace testing_support
