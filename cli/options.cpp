/*
 * Splits the argument list into named values and positional arguments. Parsing stops at the first
 * unknown or incomplete option, and that message is kept in error_; number() later reads a value
 * as a bounded integer.
 */
#include "cli/options.h"

namespace cli {

Options::Options(const QStringList& args, const QStringList& valued, const QStringList& flags) {
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // A bare "--" is kept as a positional argument, and parsing carries on after it.
    if (!a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
      positional_.append(a);
      continue;
    }
    QString name = a.mid(2);
    QString inlineValue;
    const bool hasInline = name.contains(QLatin1Char('='));
    if (hasInline) {
      inlineValue = name.section(QLatin1Char('='), 1);
      name = name.section(QLatin1Char('='), 0, 0);
    }
    // A flag given as --trace=x falls through to the valued test and, unless it is also valued, is
    // reported as an unknown option.
    if (flags.contains(name) && !hasInline) {
      values_[name] = QStringLiteral("1");
    } else if (valued.contains(name)) {
      if (hasInline) {
        values_[name] = inlineValue;
      } else if (i + 1 < args.size()) {
        values_[name] = args[++i];
      } else {
        error_ = QStringLiteral("Opcja --%1 wymaga wartości").arg(name);
        return;
      }
    } else {
      error_ = QStringLiteral("Nieznana opcja --%1").arg(name);
      return;
    }
  }
}

std::optional<int> Options::number(const QString& name, int min, int max, std::optional<int> fallback) {
  if (!has(name)) return fallback;
  bool ok = false;
  const int v = value(name).toInt(&ok);
  if (!ok || v < min || v > max) {
    // Only the first error is kept, so an earlier parsing failure is not overwritten.
    if (error_.isEmpty())
      error_ = QStringLiteral("Opcja --%1: \"%2\" nie jest liczbą z zakresu %3–%4").arg(name, value(name)).arg(min).arg(max);
    return std::nullopt;
  }
  return v;
}

}  // namespace cli
