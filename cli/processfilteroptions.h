#pragma once

// The process list's filter as the verbs that list or print processes take
// it: --controller ID, --from DATA, --to DATA, --product ID, --program N.
// Header-only, so each verb file that includes it stays one file.
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>

#include "cli/options.h"
#include "cli/output.h"
#include "common/datetime.h"
#include "store/module/datamodule1.h"
#include "store/module/processfilter.h"
#include "store/module/toolaccess.h"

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

// The store of --data opened read-only with the options' filter applied to
// the process table (the filter is the module's processFilter). Nothing
// when that cannot be: the reason is printed and `status` is the exit code,
// 2 for an option's value, 1 for a store that cannot be opened.
inline std::unique_ptr<store::TDataModule1> openFilteredProcesses(Options& opt, int* status) {
  QString error;
  const auto filter = processFilterOf(opt, &error);
  if (!filter) {
    *status = fail(error, 2);
    return nullptr;
  }
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) {
    *status = fail(error);
    return nullptr;
  }
  dm->processFilter = *filter;
  dm->applyProcessFilter();
  return dm;
}

}  // namespace cli
