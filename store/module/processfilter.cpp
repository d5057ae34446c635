/*
 * Builds the SQL condition and bind values for the process list from the filter's fields, and a
 * month code from a date. Controller 0 and program -1 mean no restriction. The date, product and
 * program parts apply only while active is set. With nothing to restrict, the condition is "1 =
 * 1", so it can always follow WHERE.
 */
#include "store/module/processfilter.h"

#include "store/engine/sqlvalue.h"

namespace store {

ProcessFilter::Condition ProcessFilter::condition() const {
  QStringList parts;
  Condition c;
  if (controller != 0) {
    parts.append(QStringLiteral("\"Id_sterownika\" = ?"));
    c.binds.append(controller);
  }
  if (active) {
    if (!from.isZero()) {
      parts.append(QStringLiteral("\"DataGodzina\" >= ?"));
      c.binds.append(sqlvalue::timestampText(from));
    }
    if (!to.isZero()) {
      // The whole day of the start at or before the to-date: anything
      // before the next midnight.
      parts.append(QStringLiteral("\"DataGodzina\" < ?"));
      c.binds.append(sqlvalue::timestampText(to.date().addMs(DateTime::kMsPerDay)));
    }
    if (!productId.isEmpty()) {
      parts.append(QStringLiteral("\"Id_procesu\" = ?"));
      c.binds.append(productId);
    }
    if (program != -1) {
      parts.append(QStringLiteral("\"NrProgramu\" = ?"));
      c.binds.append(program);
    }
  }
  c.sql = parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QLatin1String(" AND "));
  return c;
}

int monthCode(DateTime date) {
  const int year = date.year();
  // Year 2000+k and month m give k*256+m. Years before 2000 give the month alone.
  return (year < 2000 ? 0 : (year - 2000) * 256) + date.month();
}

}  // namespace store
