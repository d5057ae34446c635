/*
 * Converts between millisecond counts from 1899-12-30 and dates, times, day fractions and text.
 * Splits into day and time of day use floor division, so counts before the epoch still land on the
 * right calendar day with a non-negative time of day. Text is built by hand with zero padding, and
 * parsing hands all range checks to fromParts.
 */
#include "common/datetime.h"

#include <QRegularExpression>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Rounds toward negative infinity: floorDiv(-1, 86'400'000) is -1, so one millisecond before the
  // epoch is 1899-12-29 23:59:59.999.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

}  // namespace

// Rounded once to whole milliseconds: 1/1440 day gives 60000 ms and 0.0007 day gives 60480 ms.
std::int64_t DateTime::daysToMs(double days) { return std::llround(days * static_cast<double>(kMsPerDay)); }

DateTime DateTime::fromDays(double days) { return DateTime(daysToMs(days)); }

std::optional<DateTime> DateTime::fromParts(int year, int month, int day, int hour, int minute, int second,
                                            int ms) {
  const QDate d(year, month, day);
  // A second of 60 is rejected along with impossible dates such as February 30.
  if (!d.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      ms < 0 || ms > 999)
    return std::nullopt;
  // For example 1899-12-31 06:00 gives 1 * 86'400'000 + 21'600'000 ms.
  return DateTime(kEpoch.daysTo(d) * kMsPerDay + ((hour * 60LL + minute) * 60 + second) * 1000 + ms);
}

DateTime DateTime::fromQDate(const QDate& d) { return DateTime(kEpoch.daysTo(d) * kMsPerDay); }

DateTime DateTime::fromQDateTime(const QDateTime& dt) {
  // The date and time are taken as they stand in dt, with no time zone conversion.
  return fromQDate(dt.date()).addMs(dt.time().msecsSinceStartOfDay());
}

DateTime DateTime::date() const { return DateTime(floorDiv(ms_, kMsPerDay) * kMsPerDay); }

std::int64_t DateTime::timeOfDayMs() const { return ms_ - floorDiv(ms_, kMsPerDay) * kMsPerDay; }

QDate DateTime::qdate() const { return kEpoch.addDays(floorDiv(ms_, kMsPerDay)); }

QDateTime DateTime::qdatetime() const {
  // The cast cannot overflow: the time of day is below 86'400'000.
  return QDateTime(qdate(), QTime::fromMSecsSinceStartOfDay(static_cast<int>(timeOfDayMs())));
}

QString DateTime::dateText() const {
  const QDate d = qdate();
  // The year is zero-padded to four digits, so year 999 prints as "0999".
  return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + two(d.month()) +
         QLatin1Char('-') + two(d.day());
}

QString DateTime::timeText() const {
  return two(hour()) + QLatin1Char(':') + two(minute()) + QLatin1Char(':') + two(second());
}

QString DateTime::shortTimeText() const { return two(hour()) + QLatin1Char(':') + two(minute()); }

QString DateTime::dateTimeText() const { return dateText() + QLatin1Char(' ') + timeText(); }

// The time part carries no colons, as "2026-01-05 134501".
QString DateTime::fileStamp() const {
  return dateText() + QLatin1Char(' ') + two(hour()) + two(minute()) + two(second());
}

std::optional<DateTime> DateTime::parse(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return fromParts(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                   m.captured(5).toInt(), m.captured(6).toInt());
}
