/*
 * Describes the twelve controller types in one constant table and derives from it name lookups,
 * step-name lists, relay decoding, status and event texts, and temperature formatting. Lookups
 * either lower-case the given text and compare it with a row's type text, or build the identified
 * spelling from the model word and compare exactly, so which spelling finds a row depends on the
 * function. Relay maps are built once and turn a state block into 0/1 relays.
 */
#include "link/controllertypes.h"

#include <limits>

namespace kwzlink {

const QString kTdzTypeText = QStringLiteral("tdz6000");
const QString kNoValue = QStringLiteral("--------");

namespace {

using F = Family;
using C = ClockKind;
using R = RelayMapId;
using S = StatusVariant;

// Each row's index equals its position, which TypeDisplayName and StatusText rely on when they
// index the table with TypeIndex's result.
constexpr std::array<ControllerType, kTypeCount> kTable{{
    {0, "PVX - 372", "typ: pvx372", 50, 20, "pvx372", F::Small, R::A, C::Digit, true, false, S::Common},
    {1, "PVX - 5300", "typ: pvx5300", 50, 24, "pvx5300", F::Full, R::F, C::Digit, false, false, S::Common},
    {2, "PVX - 6741", "typ: pvx6741", 50, 24, "pvx6741", F::Full, R::F, C::Digit, false, false, S::Common},
    {3, "P 862", "typ: pfb862", 0, 20, "pfb862", F::Full, R::F, C::Digit, false, false, S::Common},
    {4, "H 5917", "typ: hqr5917", 0, 20, "hqr5917", F::Recorder, R::None, C::Binary, false, false, S::Common},
    {5, "PVX - 084", "typ: pvx084r", 0, 20, "pvx084r", F::Small, R::C, C::Digit, true, false, S::Common},
    {6, "PVX - 258", "typ: pvx258r", 0, 20, "pvx258r", F::Small, R::A, C::Digit, true, false, S::Common},
    {7, "PVX - 900K", "typ: pv900kor", 50, 20, "pv900kor", F::Full, R::F, C::Digit, true, false, S::Pv900kor},
    {8, "PVX - 093", "typ: pvx093r", 0, 20, "pvx093r", F::Full, R::F, C::Digit, true, false, S::Common},
    {9, "PVN - 417", "typ: pvn417", 0, 6, "pvn417", F::Tumbler, R::D, C::None, false, false, S::Pvn417},
    {10, "PVX - 914", "typ: pvx914", 0, 6, "pvx914", F::Small, R::B, C::Digit, false, true, S::Common},
    {11, "TDZ-6000", "tdz6000", 0, 20, "tdz6000", F::Prefixed, R::T, C::None, false, false, S::Common},
}};

// Positions past the end of the list keep byte -1, so a four-entry list gives four relays and
// twenty absent ones.
RelayMap makeMap(std::initializer_list<RelayBit> bits) {
  RelayMap map{};
  int i = 0;
  for (const RelayBit& b : bits) map[static_cast<std::size_t>(i++)] = b;
  return map;
}

// Three consecutive bytes, bit 0 first: relays 1..24.
RelayMap consecutive(std::initializer_list<int> bytes, int relays) {
  // Fills relays in order, eight bits per listed byte, until `relays` are set: with {40, 41, 42}
  // and 24, relay 9 is byte 41 bit 0 and relay 24 is byte 42 bit 7.
  RelayMap map{};
  int n = 0;
  for (int byte : bytes)
    for (int bit = 0; bit < 8 && n < relays; ++bit) map[static_cast<std::size_t>(n++)] = {byte, bit};
  return map;
}

// Twenty-five entries: position 0 is the blank never offered, 1-12 the steps, and 13-24 the "MYCIE
// -> " forms of positions 1-12.
const QStringList kPvx5300Steps = {
    QStringLiteral(" "),
    QStringLiteral("OSADZANIE"),
    QStringLiteral("SUSZENIE 1"),
    QStringLiteral("SUSZENIE 2"),
    QStringLiteral("WĘDZENIE 1"),
    QStringLiteral("WĘDZENIE 2"),
    QStringLiteral("WĘDZENIE 3"),
    QStringLiteral("WIETRZENIE"),
    QStringLiteral("PARZENIE 1"),
    QStringLiteral("PARZENIE 2"),
    QStringLiteral("PIECZENIE"),
    QStringLiteral("SCHŁADZANIE "),
    QStringLiteral("MYCIE"),
    QStringLiteral("MYCIE -> OSADZANIE"),
    QStringLiteral("MYCIE -> SUSZENIE 1"),
    QStringLiteral("MYCIE -> SUSZENIE 2"),
    QStringLiteral("MYCIE -> WĘDZENIE 1"),
    QStringLiteral("MYCIE -> WĘDZENIE 2"),
    QStringLiteral("MYCIE -> WĘDZENIE 3"),
    QStringLiteral("MYCIE -> WIETRZENIE"),
    QStringLiteral("MYCIE -> PARZENIE 1"),
    QStringLiteral("MYCIE -> PARZENIE 2"),
    QStringLiteral("MYCIE -> PIECZENIE"),
    QStringLiteral("MYCIE -> SCHŁADZANIE "),
    QStringLiteral("MYCIE -> MYCIE"),
};

// Returns a fresh copy on each call, differing from the pvx5300 list only at position 1 and its
// prefixed counterpart, position 13.
QStringList pvx6741Steps() {
  // The same programme steps as pvx5300, but the first one heats instead of setting.
  QStringList list = kPvx5300Steps;
  list[1] = QStringLiteral("NAGRZEWANIE");
  list[13] = QStringLiteral("MYCIE -> NAGRZEWANIE");
  return list;
}

const QStringList kPv900korSteps = {
    QStringLiteral(" "),
    QStringLiteral("NAGRZEWANIE 1"),
    QStringLiteral("NAGRZEWANIE 2"),
    QStringLiteral("NAGRZEWANIE 3"),
    QStringLiteral("NAWILŻANIE 1"),
    QStringLiteral("NAWILŻANIE 2"),
    QStringLiteral("NAWILŻANIE 3"),
    QStringLiteral("SUSZENIE 1"),
    QStringLiteral("SUSZENIE 2"),
    QStringLiteral("SUSZENIE 3"),
    QStringLiteral("SUSZENIE 4"),
    QStringLiteral("SUSZENIE 5"),
    QStringLiteral("NAWILŻANIE W1"),
    QStringLiteral("NAWILŻANIE W2"),
    QStringLiteral("NAWILŻANIE W3"),
    QStringLiteral("NAWILŻANIE W4"),
    QStringLiteral("STUDZENIE 1"),
    QStringLiteral("STUDZENIE 2"),
    QStringLiteral("STUDZENIE 3"),
    QStringLiteral("SEZONOWANIE 1"),
    QStringLiteral("SEZONOWANIE 2"),
    QStringLiteral("..."),
    QStringLiteral("..."),
    QStringLiteral("..."),
    QStringLiteral("..."),
};

bool bit(int value, int n) { return (value >> n) & 1; }

}  // namespace

std::span<const ControllerType> ControllerTypeTable() { return kTable; }

int TypeIndex(const QString& text) {
  // Lower-casing only the input works because every table type text is already lower case: "TYP:
  // pvx372" and "typ: PVX372" both become "typ: pvx372", row 0.
  const QString lower = text.toLower();
  for (const auto& t : kTable)
    if (lower == QLatin1String(t.typeText)) return t.index;
  return -1;
}

QString TypeDisplayName(const QString& text) {
  const int i = TypeIndex(text);
  return i < 0 ? QString() : QString::fromLatin1(kTable[static_cast<std::size_t>(i)].displayName);
}

QString TypeTextOfDisplayName(const QString& displayName) {
  for (const auto& t : kTable)
    if (displayName == QLatin1String(t.displayName)) return QString::fromLatin1(t.typeText);
  return {};
}

QString IdentifiedTypeText(const ControllerType& type) {
  // Only the Prefixed row (tdz6000) reports its bare model word; every other row gets the prefix,
  // e.g. "TYP: pvx5300".
  if (type.family == Family::Prefixed) return QString::fromLatin1(type.modelWord);
  return QStringLiteral("TYP: ") + QLatin1String(type.modelWord);
}

const ControllerType* TypeOfTypeText(const QString& typeText) {
  // The comparison is exact, so the table's own "typ: pvx372" returns null while "TYP: pvx372"
  // returns row 0.
  for (const auto& t : kTable)
    if (typeText == IdentifiedTypeText(t)) return &t;
  return nullptr;
}

QStringList StepNameList(const QString& typeText) {
  // Exact comparisons with the table spelling: an identified "TYP: pvx5300" gets the empty list.
  if (typeText == QLatin1String("typ: pvx5300")) return kPvx5300Steps;
  if (typeText == QLatin1String("typ: pvx6741")) return pvx6741Steps();
  if (typeText == QLatin1String("typ: pv900kor")) return kPv900korSteps;
  return {};
}

const QStringList& Pfb862StepNames() {
  // Built once on the first call and returned by reference; twenty names, with no blank at
  // position 0, unlike the stored lists.
  static const QStringList names{
      QStringLiteral("OSADZANIE"),
      QStringLiteral("SUSZENIE"),
      QStringLiteral("WĘDZENIE"),
      QStringLiteral("PRZEWIETRZANIE"),
      QStringLiteral("PIECZENIE"),
      QStringLiteral("BARWIENIE"),
      QStringLiteral("PARZENIE"),
      QStringLiteral("WYCIĄG"),
      QStringLiteral("MYCIE -> OSADZANIE"),
      QStringLiteral("MYCIE -> SUSZENIE"),
      QStringLiteral("MYCIE -> WĘDZENIE"),
      QStringLiteral("MYCIE -> PRZEWIETRZANIE"),
      QStringLiteral("MYCIE -> PIECZENIE"),
      QStringLiteral("MYCIE -> BARWIENIE"),
      QStringLiteral("MYCIE -> PARZENIE"),
      QStringLiteral("MYCIE -> WYCIĄG"),
      QStringLiteral("MYCIE -> MYCIE"),
      QStringLiteral("NR 18 "),
      QStringLiteral("NR 19 "),
      QStringLiteral("NR 20 "),
  };
  return names;
}

QStringList TdzStepNameList(const QStringList& stationLabels) {
  QStringList names = kPvx5300Steps;
  // Label i replaces position i + 1, for at most six labels: {"A", "", "B"} sets position 1 to
  // "A", keeps "SUSZENIE 1" at 2 and sets 3 to "B".
  for (int i = 0; i < 6 && i < stationLabels.size(); ++i)
    if (!stationLabels[i].isEmpty() && i + 1 < names.size()) names[i + 1] = stationLabels[i];
  return names;
}

const RelayMap& relayMap(RelayMapId id) {
  static const RelayMap none{};
  static const RelayMap f = consecutive({40, 41, 42}, 24);
  static const RelayMap a = makeMap(
      {{40, 0}, {40, 1}, {40, 2}, {41, 0}, {40, 3}, {40, 7}, {40, 4}, {40, 5}, {41, 1}, {40, 6}, {41, 2}, {41, 3}});
  static const RelayMap b = makeMap({{40, 0}, {40, 1}, {40, 2}, {41, 3}, {40, 4}, {40, 5}, {41, 6}, {40, 7}});
  static const RelayMap c = makeMap({{40, 7}, {40, 1}, {40, 2}, {40, 3}});
  // Eight relays from byte 40; relays 9-24 stay absent.
  static const RelayMap d = consecutive({40}, 8);
  // The same 24 relays as F with the byte order reversed: relay 1 is byte 42 bit 0, relay 17 is
  // byte 40 bit 0.
  static const RelayMap t = consecutive({42, 41, 40}, 24);
  switch (id) {
    case RelayMapId::None:
      return none;
    case RelayMapId::F:
      return f;
    case RelayMapId::A:
      return a;
    case RelayMapId::B:
      return b;
    case RelayMapId::C:
      return c;
    case RelayMapId::D:
      return d;
    case RelayMapId::T:
      return t;
  }
  return none;
}

std::array<std::uint8_t, kRelayCount> decodeRelays(RelayMapId id, std::span<const std::uint8_t> block) {
  std::array<std::uint8_t, kRelayCount> relays{};
  const RelayMap& map = relayMap(id);
  for (std::size_t n = 0; n < map.size(); ++n) {
    const RelayBit& rb = map[n];
    // Absent relays and relays whose byte lies past a short block stay 0; with a 41-byte block,
    // map F drops every relay from bytes 41 and 42.
    if (rb.byte < 0 || static_cast<std::size_t>(rb.byte) >= block.size()) continue;
    relays[n] = bit(block[static_cast<std::size_t>(rb.byte)], rb.bit) ? 1 : 0;
  }
  return relays;
}

QString StatusText(const QString& typeText, int s) {
  const int index = TypeIndex(typeText);
  const StatusVariant variant = index < 0 ? StatusVariant::Common : kTable[static_cast<std::size_t>(index)].status;
  switch (variant) {
    case StatusVariant::Pv900kor:
      if (s == 3) return QStringLiteral(" S T A R T ");
      if (s == 9) return QStringLiteral(" S T O P ");
      return QStringLiteral("*");
    case StatusVariant::Pvn417: {
      // Applied in order; the last flag that applies wins.
      QString text = QStringLiteral(" ? ");
      // For s = 3, the stop text is overwritten by the start text and PRACA is skipped since bit 0
      // is set; s = 2 gives PRACA.
      if (bit(s, 0)) text = QStringLiteral(" S T O P ");
      if (bit(s, 1)) text = QStringLiteral(" S T A R T ");
      if (bit(s, 1) && !bit(s, 0)) text = QStringLiteral("PRACA");
      if (bit(s, 2)) text = QStringLiteral(" PODGLĄD ");
      if (bit(s, 3)) text = QStringLiteral(" PRACA RĘCZNA");
      if (bit(s, 4)) text = QStringLiteral(" AUTO-START");
      if (bit(s, 5)) text = QStringLiteral("POPRAWIANIE PROGRAMU");
      return text;
    }
    case StatusVariant::Common:
      break;
  }
  // Common variant: values below 4 are decided by value; from 4 up, bits 4, 3, 2 are tested in
  // that order, so bit 2 wins: 24 gives " PRACA RĘCZNA", 28 the pause text, 32 stays " ? ".
  if (s < 2) return QStringLiteral(" S T O P ");
  if (s == 2 || s == 3) return QStringLiteral(" S T A R T ");
  QString text = QStringLiteral(" ? ");
  if (bit(s, 4)) text = QStringLiteral(" AUTO-START");
  if (bit(s, 3)) text = QStringLiteral(" PRACA RĘCZNA");
  if (bit(s, 2)) text = QStringLiteral(" P A U Z A");
  return text;
}

QString EventText(std::int32_t code) {
  switch (code) {
    case 0:
      return {};
    case 1:
      return QStringLiteral("Początek procesu");
    case 2:
      return QStringLiteral("Zmiana cyklu");
    case 3:
      return QStringLiteral("Koniec procesu");
    case 4:
      return QStringLiteral(" P A U Z A");
    case 5:
      return QStringLiteral("Początek procesu - RĘCZNY");
    case 6:
      return QStringLiteral("Koniec procesu Ręczny");
    case 7:
      return QStringLiteral("Koniec procesu - STOP");
    case 8:
      return QStringLiteral("Uruchomienie po PAUZA/STOP");
    case 9:
      return QStringLiteral("Zmiana parametrów zadanych - PROG-EDIT");
    case 10:
      return QStringLiteral("Uruchomienie po zaniku zasilania");
    case 11:
      return QStringLiteral("?");
    case 12:
      return QStringLiteral("...");
    case 14:
      return QStringLiteral("Rejestracja po zakończeniu procesu");
    case std::numeric_limits<std::int32_t>::min():
      return QStringLiteral("-/-");
    default:
      break;
  }
  // Codes 101-227 are numbered from 1, so 105 gives "Alarm 5"; 13, 228 or a negative code is shown
  // as it is.
  if (code >= 101 && code <= 227) return QStringLiteral("Alarm %1").arg(code - 100);
  return QStringLiteral("Alarm %1").arg(code);
}

double SignMagnitudeTenths(int low, int high) {
  // Seven bits of high and eight of low count tenths: low 0x2C, high 0x81 gives (1 * 256 + 44) *
  // 0.1 = 30.0, negated to -30.0 by bit 7.
  const double value = ((high & 0x7F) * 256 + (low & 0xFF)) * 0.1;
  return (high & 0x80) ? -value : value;
}

QString tenthsText(double value) { return QString::asprintf("%3.1f", value); }

// Six or more characters become the placeholder: "-100.0" is replaced, "-99.9" kept.
QString fitTemperature(const QString& text) { return text.size() > 5 ? kNoValue : text; }

QString TwosTenths(int high, int low) {
  // The two bytes form a signed 16-bit count of tenths: high 0xFC, low 0x18 is -1000, shown as
  // "-100.0"; low 0x17 gives -1001, the placeholder.
  const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(((high & 0xFF) << 8) | (low & 0xFF)));
  if (raw <= -1001) return kNoValue;
  return tenthsText(raw * 0.1);
}

}  // namespace kwzlink
