#pragma once

// The process list's filter as the verbs that list or print processes take
// it: --controller ID, --from DATA, --to DATA, --product ID, --program N.
// Header-only, so each verb file that includes it stays one file.
#include <QStringList>
#include <limits>
#include <optional>

#include "cli/options.h"
#include "common/datetime.h"
#include "store/module/processfilter.h"

namespace cli {

inline const QStringList& processFilterOptions() {
  static const QStringList names{QStringLiteral("controller"), QStringLiteral("from"), QStringLiteral("to"),
                                 QStringLiteral("product"), QStringLiteral("program")};
  return names;
}

// The filter the options ask for; active when any option but the controller
// is given, as the list's filter window makes it. Nothing, with the reason in
// `error`, when a value is not what its option takes.
inline std::optional<store::ProcessFilter> processFilterOf(Options& opt, QString* error) {
  store::ProcessFilter filter;
  filter.controller = opt.number(QStringLiteral("controller"), 0, std::numeric_limits<int>::max(), 0).value_or(0);
  filter.program = opt.number(QStringLiteral("program"), 0, 999, -1).value_or(-1);
  if (!opt.ok()) {
    *error = opt.error();
    return std::nullopt;
  }
  for (const auto& [name, day] :
       {std::pair{QStringLiteral("from"), &filter.from}, {QStringLiteral("to"), &filter.to}}) {
    if (!opt.has(name)) continue;
    const auto d = DateTime::parse(opt.value(name));
    if (!d) {
      *error = QStringLiteral("Opcja --%1: \"%2\" nie jest datą rrrr-mm-dd").arg(name, opt.value(name));
      return std::nullopt;
    }
    *day = d->date();
  }
  filter.productId = opt.value(QStringLiteral("product"));
  filter.active = opt.has(QStringLiteral("from")) || opt.has(QStringLiteral("to")) ||
                  opt.has(QStringLiteral("product")) || opt.has(QStringLiteral("program"));
  return filter;
}

}  // namespace cli
