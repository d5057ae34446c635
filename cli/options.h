#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// "--name value" and "--flag" options plus positional arguments. Unknown
// options are errors, so a mistyped option never silently does nothing.
namespace cli {

class Options {
 public:
  // `valued` options take the next argument; `flags` take none.
  Options(const QStringList& args, const QStringList& valued, const QStringList& flags);

  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }

  bool has(const QString& name) const { return values_.contains(name); }
  QString value(const QString& name, const QString& fallback = {}) const { return values_.value(name, fallback); }
  // A whole number in [min, max]; sets the error when it is not.
  std::optional<int> number(const QString& name, int min, int max, std::optional<int> fallback = std::nullopt);
  const QStringList& positional() const { return positional_; }

 private:
  QMap<QString, QString> values_;
  QStringList positional_;
  QString error_;
};

}  // namespace cli
