/*
 * Builds and reads dump file names of the form "<time stamp>_<controller>_.log". The two readers
 * work on the name alone, with any directory stripped first. Each returns nothing, never a guess,
 * when its part of the name cannot be read.
 */
#include "store/registration/dumpfile.h"

#include <QFileInfo>

namespace registration {

QString dumpFileName(DateTime when, int controller) {
  return when.fileStamp() + QLatin1Char('_') + QString::number(controller) + QStringLiteral("_.log");
}

std::optional<int> controllerOfDumpFile(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  // For "2004-03-17 142506_3_.log" the first "_" is at 17 and the next at 19, giving "3".
  const qsizetype first = name.indexOf(QLatin1Char('_'));
  if (first < 0) return std::nullopt;
  const qsizetype next = name.indexOf(QLatin1Char('_'), first + 1);
  if (next < 0) return std::nullopt;
  bool ok = false;
  // Two adjacent underscores give an empty number, which toInt refuses.
  const int id = name.mid(first + 1, next - first - 1).toInt(&ok);
  return ok ? std::optional<int>(id) : std::nullopt;
}

std::optional<DateTime> timeOfDumpFile(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const QString stamp = name.left(name.indexOf(QLatin1Char('_')));  // the whole name when it has no "_"
  // Positions of "yyyy-mm-dd hhnnss", from 0.
  constexpr qsizetype kMinuteEnd = 15;
  constexpr qsizetype kSecondAt = 15;
  // "yyyy-mm-dd hhnn" takes 15 characters, so anything shorter cannot hold the minutes.
  if (stamp.size() < kMinuteEnd) return std::nullopt;
  bool ok = true;
  // ok is shared by every field, so a single bad field fails the whole stamp. Once ok is false,
  // each later field returns 0 unchecked. The separators at 4, 7 and 10 are never checked.
  auto field = [&](qsizetype at, qsizetype length) {
    const QStringView digits = QStringView(stamp).mid(at, length);
    for (const QChar c : digits) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) ok = false;
    }
    return ok ? digits.toInt() : 0;
  };
  const int year = field(0, 4);
  const int month = field(5, 2);
  const int day = field(8, 2);
  const int hour = field(11, 2);
  const int minute = field(13, 2);
  // For "2004-03-17 142506" (17 characters) the seconds are "06". A 15-character stamp gets 0
  // seconds.
  const int second = stamp.size() > kSecondAt ? field(kSecondAt, 2) : 0;
  if (!ok) return std::nullopt;
  // fromParts gives nothing for a date or time that does not exist, such as month 13.
  return DateTime::fromParts(year, month, day, hour, minute, second);
}

}  // namespace registration
