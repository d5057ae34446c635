#pragma once

#include <QString>
#include <QVariantList>

#include "common/datetime.h"

namespace store {

// The criteria of the process list. The controller applies always (0 =
// any); the rest only while the filter is active. Dates are whole days:
// a process passes "to" when it started on that day at any hour.
struct ProcessFilter {
  int controller = 0;
  bool active = false;
  DateTime from;  // zero = none
  DateTime to;    // zero = none
  QString productId;
  int program = -1;

  struct Condition {
    QString sql;  // over pro_main's fields, values bound
    QVariantList binds;
  };
  // The accept rule as the condition the process table filters with.
  Condition condition() const;
  void reset() { *this = ProcessFilter{}; }
};

// (year - 2000) x 256 + month; years before 2000 count as 0.
int monthCode(DateTime date);

}  // namespace store
