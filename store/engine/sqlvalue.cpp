/*
 * Converts between DateTime or millisecond-of-day values and the stored texts "yyyy-mm-dd
 * hh:nn:ss.zzz" and "hh:nn:ss.zzz". The writers fill a string of fixed length digit by digit. The
 * readers take digits at fixed positions, and return nullopt for null input or when digits meets a
 * non-digit or runs past the text.
 */
#include "store/engine/sqlvalue.h"

namespace store::sqlvalue {

namespace {
QString pad(std::int64_t v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

// Writes v as exactly `width` decimal digits ending before `end`.
void putDigits(QChar*& at, std::int64_t v, int width) {
  // Fills from the right: v = 7, width 3 gives "007"; digits beyond the width are dropped.
  for (int i = width - 1; i >= 0; --i) {
    at[i] = QChar(u'0' + static_cast<char16_t>(v % 10));
    v /= 10;
  }
  at += width;
}

void putTime(QChar*& at, std::int64_t msOfDay) {
  // Hours are not taken mod 24, so callers pass a value within the day; 45,296,789 ms gives
  // "12:34:56.789".
  putDigits(at, msOfDay / 3'600'000, 2);
  *at++ = u':';
  putDigits(at, msOfDay / 60'000 % 60, 2);
  *at++ = u':';
  putDigits(at, msOfDay / 1000 % 60, 2);
  *at++ = u'.';
  putDigits(at, msOfDay % 1000, 3);
}

int digits(const QString& s, int from, int count, bool* ok) {
  int v = 0;
  for (int i = from; i < from + count; ++i) {
    if (i >= s.size() || !s[i].isDigit()) {
      *ok = false;
      return 0;
    }
    v = v * 10 + s[i].digitValue();
  }
  return v;
}
}  // namespace

// Written digit by digit: an import formats two of these for every sample.
QString timestampText(DateTime dt) {
  const QDate d = dt.qdate();
  // A year outside 0..9999 does not fit four digits and takes the slower text path.
  if (d.year() < 0 || d.year() > 9999)
    return dt.dateText() + QLatin1Char(' ') + dt.timeText() + QLatin1Char('.') + pad(dt.millisecond(), 3);
  // 23 characters: a 10-character date, a space and a 12-character time.
  QString out(23, Qt::Uninitialized);
  QChar* at = out.data();
  putDigits(at, d.year(), 4);
  *at++ = u'-';
  putDigits(at, d.month(), 2);
  *at++ = u'-';
  putDigits(at, d.day(), 2);
  *at++ = u' ';
  putTime(at, dt.timeOfDayMs());
  return out;
}

QString timeText(std::int64_t msOfDay) {
  // The double modulo keeps negatives in range: -1000 gives 86,399,000, "23:59:59.000".
  const std::int64_t ms = ((msOfDay % DateTime::kMsPerDay) + DateTime::kMsPerDay) % DateTime::kMsPerDay;
  QString out(12, Qt::Uninitialized);
  QChar* at = out.data();
  putTime(at, ms);
  return out;
}

std::optional<DateTime> timestamp(const QVariant& stored) {
  if (stored.isNull()) return std::nullopt;
  const QString s = stored.toString();
  // "yyyy-mm-dd hh:nn:ss.zzz", the time part or its milliseconds optional.
  bool ok = true;
  // All three calls run before ok is checked; any failure stays in ok.
  const int y = digits(s, 0, 4, &ok), mo = digits(s, 5, 2, &ok), d = digits(s, 8, 2, &ok);
  if (!ok || s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return std::nullopt;
  int h = 0, mi = 0, se = 0, ms = 0;
  // A text of 10 to 18 characters reads as midnight; 19 to 22 characters give zero milliseconds.
  if (s.size() >= 19) {
    h = digits(s, 11, 2, &ok);
    mi = digits(s, 14, 2, &ok);
    se = digits(s, 17, 2, &ok);
    if (s.size() >= 23) ms = digits(s, 20, 3, &ok);
  }
  if (!ok) return std::nullopt;
  return DateTime::fromParts(y, mo, d, h, mi, se, ms);
}

std::optional<std::int64_t> timeOfDay(const QVariant& stored) {
  if (stored.isNull()) return std::nullopt;
  const QString s = stored.toString();
  bool ok = true;
  const int h = digits(s, 0, 2, &ok), mi = digits(s, 3, 2, &ok), se = digits(s, 6, 2, &ok);
  // Milliseconds are read only from a text of at least 12 characters; "hh:nn:ss" gives 0.
  const int ms = s.size() >= 12 ? digits(s, 9, 3, &ok) : 0;
  // "23:59:59.999" gives 86,399,999; hours, minutes and seconds out of range are refused.
  if (!ok || h > 23 || mi > 59 || se > 59) return std::nullopt;
  return ((h * 60LL + mi) * 60 + se) * 1000 + ms;
}

}  // namespace store::sqlvalue
