/*
 * Turns raw controller answers into the display texts of a CurrentStateRecord. decodeStateBlock
 * and decodeTumblerBlock read memory-protocol state blocks, and decodePrefixedState reads a
 * tdz6000 frame. The three clock readers pull date and time from different layouts for
 * setClockTexts, and decodeBlockCounters adds the registration positions. Every byte read goes
 * through byteAt, so a short block yields zeros rather than reading past its end.
 */
#include "link/statedecode.h"

#include <QDate>
#include <QTime>

#include "common/cp1250.h"

namespace kwzlink {

const QString kUnknownDate = QStringLiteral("\?\?-\?\?-\?\?");  // escaped: not a trigraph
const QString kUnknownTime = QStringLiteral("**:**");

namespace {

// Returns 0 for any index outside b, negative ones included.
int byteAt(Bytes b, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < b.size() ? b[static_cast<std::size_t>(i)] : 0;
}
// Low byte first: 0x34 at i and 0x12 at i + 1 give 0x1234.
int wordLE(Bytes b, int i) { return byteAt(b, i) | (byteAt(b, i + 1) << 8); }
QString decimal(int v) { return QString::number(v); }
// %2.2d pads with zeros to two digits: 7 and 5 give 07:05.
QString hhmm(int h, int m) { return QString::asprintf("%2.2d:%2.2d", h, m); }

}  // namespace

// Pads only one-character results: 7 gives 07, 123 stays 123, and -5 stays -5.
QString twoDigits(int value) {
  const QString s = QString::number(value);
  return s.size() < 2 ? QStringLiteral("0") + s : s;
}

void decodeStateBlock(const ControllerType* type, const QString& typeText, Bytes b, CurrentStateRecord& r) {
  // type may be null; then the relays use no map, stepIndex keeps its earlier value, and the cycle
  // is taken as counting from 0 on the wire.
  const bool pv900 = type && type->status == StatusVariant::Pv900kor;
  r.typeText = typeText;
  r.relays = decodeRelays(type ? type->relays : RelayMapId::None, b);
  if (type && type->family == Family::Full) r.stepIndex = byteAt(b, 18);
  r.status = byteAt(b, 0);
  r.program = byteAt(b, 8);
  // Byte 9 is 0-based unless the type numbers its cycles from one, so on other types a 0 shows as
  // cycle 1.
  r.cycle = byteAt(b, 9) + ((type && type->cycleFromOne) ? 0 : 1);

  r.setCore = decimal(byteAt(b, 14));
  r.setChamber = decimal(byteAt(b, 12));
  r.setHumidity = decimal(byteAt(b, 16));
  // Byte 17 is in tenths: 25 gives 2.5.
  r.delta = static_cast<float>(byteAt(b, 17) * 0.1);

  // PV900kor types take the core as a plain tenths byte and fill four extra fields from words;
  // other types read the core as sign and magnitude from bytes 32-33.
  if (pv900) {
    r.measuredCore = tenthsText(byteAt(b, 30));
    const int extraAt[4] = {36, 38, 19, 21};
    for (int i = 0; i < 4; ++i) r.extra[static_cast<std::size_t>(i)] = tenthsText(wordLE(b, extraAt[i]));
  } else {
    r.measuredCore = tenthsText(SignMagnitudeTenths(byteAt(b, 32), byteAt(b, 33)));
  }
  r.measuredCore = fitTemperature(r.measuredCore);
  r.measuredChamber = fitTemperature(tenthsText(SignMagnitudeTenths(byteAt(b, 28), byteAt(b, 29))));
  // On PV900kor a humidity above 100 is shown as no value.
  r.measuredHumidity = (pv900 && byteAt(b, 34) > 100) ? kNoValue : decimal(byteAt(b, 34));

  const int setMinutes = byteAt(b, 10) * 60 + byteAt(b, 11);
  // Remaining time: a set time of 1:30 (90 min) with 0:45 elapsed leaves 45 min, shown as 00:45;
  // with 2:00 elapsed the remainder is clamped to 00:00.
  if (type && type->cycleTimeRemaining) {
    // Past its set time the controller keeps counting; nothing is left then.
    const int left = std::max(0, setMinutes - (byteAt(b, 26) * 60 + byteAt(b, 27)));
    r.cycleTime = twoDigits(left / 60) + QLatin1Char(':') + twoDigits(left % 60);
  } else {
    r.cycleTime = twoDigits(byteAt(b, 26)) + QLatin1Char(':') + twoDigits(byteAt(b, 27));
  }
  r.setCycleTime = twoDigits(byteAt(b, 10)) + QLatin1Char(':') + twoDigits(byteAt(b, 11));

  QByteArray id;
  for (int i = 0; i < 8; ++i) id.append(static_cast<char>((48 + byteAt(b, 70 + i)) & 0xFF));
  r.productId = cp1250::decode(id);

  // PV900kor runs only at status 3; other types run when bit 1 is set and bit 0 is clear, so 0x02
  // runs and 0x03 does not. This is decided last, so a stopped controller's cycle time is replaced
  // by __:__.
  const int s = byteAt(b, 0);
  r.running = pv900 ? s == 3 : ((s & 0x02) && !(s & 0x01));
  if (!r.running) r.cycleTime = QStringLiteral("__:__");
}

ClockFields digitClock(Bytes block) {
  auto d = [&](int i) { return byteAt(block, i) & 0x0F; };
  ClockFields c;
  // The low nibble of each byte is one digit, units first: 5 at byte 0 and 4 at byte 1 give second
  // 45.
  c.second = d(1) * 10 + d(0);
  c.minute = d(3) * 10 + d(2);
  c.hour = d(5) * 10 + d(4);
  c.day = d(7) * 10 + d(6);
  c.month = d(9) * 10 + d(8);
  c.year = d(11) * 10 + d(10);
  return c;
}

ClockFields binaryClock(Bytes block) {
  ClockFields c;
  // Byte 3 is skipped; the day follows at byte 4.
  c.second = byteAt(block, 0);
  c.minute = byteAt(block, 1);
  c.hour = byteAt(block, 2);
  c.day = byteAt(block, 4);
  c.month = byteAt(block, 5);
  c.year = byteAt(block, 6);
  return c;
}

ClockFields blockClock(Bytes block) {
  ClockFields c;
  // In this layout the year comes first, at bytes 85-90.
  c.year = byteAt(block, 85);
  c.month = byteAt(block, 86);
  c.day = byteAt(block, 87);
  c.hour = byteAt(block, 88);
  c.minute = byteAt(block, 89);
  c.second = byteAt(block, 90);
  return c;
}

void setClockTexts(const ClockFields& c, CurrentStateRecord& r) {
  // The year is 2000 plus the two-digit value; an invalid date (month 0, 30 February) or an
  // invalid time sets both texts to the unknown forms.
  const QDate date(2000 + c.year, c.month, c.day);
  const bool timeOk = QTime::isValid(c.hour, c.minute, c.second);
  if (!date.isValid() || !timeOk) {
    r.date = kUnknownDate;
    r.time = kUnknownTime;
    return;
  }
  r.date = date.toString(QStringLiteral("yyyy-MM-dd"));
  r.time = QString::asprintf("%2.2d:%2.2d:%2.2d", c.hour, c.minute, c.second);
}

void decodeBlockCounters(Bytes b, CurrentStateRecord& r) {
  r.writePos = wordLE(b, 78);
  r.readPos = wordLE(b, 80);
  r.blockCount = wordLE(b, 82);
  r.extraByte = byteAt(b, 84);
  // Bytes 91 and 92 holding 3 and 5, with blockCount 12, give " Wersja : 3.05 -> 12".
  r.version =
      QStringLiteral(" Wersja ") + QString::asprintf(": %d.%2.2d -> %d", byteAt(b, 91), byteAt(b, 92), r.blockCount);
}

void decodeTumblerBlock(Bytes b, CurrentStateRecord& r) {
  const int s = byteAt(b, 0);
  r.running = (s & 0x02) && !(s & 0x01);
  r.status = s;
  r.program = byteAt(b, 8);
  r.cycle = byteAt(b, 9) + 1;
  r.cycleTime = hhmm(byteAt(b, 26), byteAt(b, 27));
  r.setCycleTime = hhmm(byteAt(b, 11), byteAt(b, 10));
  r.extra[2] = QString::asprintf("I %2.2d", byteAt(b, 12));
  r.extra[3] = QString::asprintf("II %2.2d", byteAt(b, 13));
  r.measuredChamber = decimal(byteAt(b, 29) - 68);
  r.measuredHumidity = decimal(byteAt(b, 28));
  // Bit 6 of the status selects the second zone's bytes for core, set chamber and set humidity,
  // and decides which label goes to extra[0].
  const bool zoneTwo = s & 0x40;
  const int core = byteAt(b, zoneTwo ? 19 : 18);
  r.measuredCore = decimal(core);
  r.setCore = decimal(core);
  r.setChamber = decimal(byteAt(b, zoneTwo ? 17 : 16) - 10);
  r.setHumidity = decimal(byteAt(b, zoneTwo ? 15 : 14));
  r.extra[0] = zoneTwo ? r.extra[3] : r.extra[2];
  r.relays = decodeRelays(RelayMapId::D, b);
  setClockTexts(blockClock(b), r);
}

bool decodePrefixedState(Bytes f, bool thawingMode, CurrentStateRecord& r) {
  // A frame shorter than the minimum leaves r untouched and returns false.
  if (f.size() < static_cast<std::size_t>(kPrefixedStateFrameMin)) return false;
  r.typeText = kTdzTypeText;
  r.date = QString::asprintf("%d-%2.2d-%2.2d", 2000 + byteAt(f, 5), byteAt(f, 6), byteAt(f, 7));
  r.time = QString::asprintf("%2.2d:%2.2d:%2.2d", byteAt(f, 8), byteAt(f, 9), byteAt(f, 10));
  r.measuredChamber = TwosTenths(byteAt(f, 11), byteAt(f, 12));
  r.measuredCore = TwosTenths(byteAt(f, 13), byteAt(f, 14));
  r.extra[0] = TwosTenths(byteAt(f, 43), byteAt(f, 44));
  r.measuredHumidity = QString::asprintf("%2d", byteAt(f, 15));
  r.program = byteAt(f, 25) + 1;
  r.cycle = byteAt(f, 26) + 1;
  r.stepIndex = byteAt(f, 27);
  // A thawing room shows its air temperature where a smokehouse shows the
  // smoke, while it thaws (step 1).
  if (thawingMode && r.stepIndex == 1) std::swap(r.measuredChamber, r.extra[0]);
  r.setChamber = TwosTenths(byteAt(f, 30), byteAt(f, 31));
  r.setCore = TwosTenths(byteAt(f, 32), byteAt(f, 33));
  r.setHumidity = QString::asprintf("%2d", byteAt(f, 34));
  r.setCycleTime = hhmm(byteAt(f, 28), byteAt(f, 29));
  r.cycleTime = QString::asprintf("%2.2d:%2.2d:%2.2d", byteAt(f, 36), byteAt(f, 37), byteAt(f, 38));
  // Here the positions are high byte first, unlike the low-byte-first words of the memory blocks.
  r.writePos = byteAt(f, 17) * 256 + byteAt(f, 18);
  r.readPos = byteAt(f, 19) * 256 + byteAt(f, 20);
  r.version = QString::asprintf("TDZ:%2d, PC: %2d", r.writePos, r.readPos);
  // Bit 2 of byte 22 means running; status is fixed at 0, and the raw bytes 22-23 go to
  // statusBits.
  r.running = byteAt(f, 22) & 0x04;
  r.status = 0;
  r.statusBits = {static_cast<std::uint8_t>(byteAt(f, 22)), static_cast<std::uint8_t>(byteAt(f, 23))};
  r.alarm = byteAt(f, 24);
  r.relays = decodeRelays(RelayMapId::T, f);
  return true;
}

QString typeTextOfIdentification(const QString& identification) {
  // Takes 13 characters from position 60 (empty when the identification is shorter), keeps the
  // first three as they are and lowercases the rest, trims characters up to a blank from both
  // ends, then cuts at the first dot: "ABCDEF.1" gives "ABCdef".
  const QString field = identification.mid(60, 13);
  QString text = field.left(3) + field.mid(3).toLower();
  // Blanks and control characters (a field padded with NULs) on both ends.
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text[from].unicode() <= ' ') ++from;
  while (to > from && text[to - 1].unicode() <= ' ') --to;
  text = text.mid(from, to - from);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  if (dot >= 0) text = text.left(dot);
  return text;
}

}  // namespace kwzlink
