#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "common/datetime.h"

// How date-times and times of day are kept in the SQL tables: fixed-width
// texts that sort in time order and that both SQLite and PostgreSQL read as
// timestamp and time literals.
namespace store::sqlvalue {

QString timestampText(DateTime dt);      // "yyyy-mm-dd hh:nn:ss.zzz"
QString timeText(std::int64_t msOfDay);  // "hh:nn:ss.zzz"

// Null or unreadable values give nothing.
std::optional<DateTime> timestamp(const QVariant& stored);
std::optional<std::int64_t> timeOfDay(const QVariant& stored);

}  // namespace store::sqlvalue
