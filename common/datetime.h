#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// A local date and time counted in whole milliseconds from 1899-12-30 00:00,
// the epoch of the controllers' PC software. Day fractions such as 1/1440
// (a minute) or 0.0007 day are converted to milliseconds once, exactly, so
// adding an interval a thousand times lands where a thousand intervals
// should, with no floating-point drift.
class DateTime {
 public:
  static constexpr std::int64_t kMsPerDay = 86'400'000;

  constexpr DateTime() = default;
  static constexpr DateTime fromMs(std::int64_t ms) { return DateTime(ms); }
  // Rounds to the nearest millisecond.
  static DateTime fromDays(double days);
  static std::optional<DateTime> fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                           int second = 0, int ms = 0);
  static DateTime fromQDateTime(const QDateTime& dt);
  static DateTime fromQDate(const QDate& d);

  constexpr std::int64_t ms() const { return ms_; }
  double days() const { return static_cast<double>(ms_) / kMsPerDay; }
  constexpr bool isZero() const { return ms_ == 0; }

  DateTime date() const;                  // midnight of the same day
  std::int64_t timeOfDayMs() const;       // 0 .. kMsPerDay - 1
  QDate qdate() const;
  QDateTime qdatetime() const;
  int year() const { return qdate().year(); }
  int month() const { return qdate().month(); }
  int day() const { return qdate().day(); }
  int hour() const { return static_cast<int>(timeOfDayMs() / 3'600'000); }
  int minute() const { return static_cast<int>(timeOfDayMs() / 60'000 % 60); }
  int second() const { return static_cast<int>(timeOfDayMs() / 1000 % 60); }
  int millisecond() const { return static_cast<int>(timeOfDayMs() % 1000); }

  constexpr DateTime addMs(std::int64_t ms) const { return DateTime(ms_ + ms); }
  DateTime addDays(double days) const { return DateTime(ms_ + daysToMs(days)); }
  static std::int64_t daysToMs(double days);

  // Text forms used on screens, in file names and in printouts.
  QString dateText() const;        // "yyyy-mm-dd"
  QString timeText() const;        // "hh:nn:ss"
  QString shortTimeText() const;   // "hh:nn"
  QString dateTimeText() const;    // "yyyy-mm-dd hh:nn:ss"
  QString fileStamp() const;       // "yyyy-mm-dd hhnnss"

  // Accepts "yyyy-mm-dd", "yyyy-mm-dd hh:nn" and "yyyy-mm-dd hh:nn:ss".
  static std::optional<DateTime> parse(const QString& text);

  constexpr auto operator<=>(const DateTime&) const = default;

 private:
  constexpr explicit DateTime(std::int64_t ms) : ms_(ms) {}
  std::int64_t ms_ = 0;
};
