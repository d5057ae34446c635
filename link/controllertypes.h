#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

// The twelve controller types the link knows, with everything that differs
// between them: how they are named to the user, what the program windows
// offer for them, and how their current-state block is laid out.
namespace kwzlink {

enum class Family { Full, Small, Tumbler, Recorder, Prefixed };
enum class ClockKind { None, Digit, Binary };  // the protocol-0 clock block
enum class StatusVariant { Common, Pvn417, Pv900kor };
enum class RelayMapId { None, F, A, B, C, D, T };

struct ControllerType {
  int index;                // row of the table: the type index the windows store
  const char* displayName;  // "PVX - 372", up to 25 characters
  const char* typeText;     // "typ: pvx372", up to 20 characters (lower case)
  int programSlots;         // program places offered by the program window (0 = takes none)
  int stepNameCount;        // step names offered by the program editor
  const char* modelWord;    // "pvx372": what the identification reports
  Family family;
  RelayMapId relays;
  ClockKind clock;
  bool cycleFromOne;        // the controller reports the cycle number as shown
  bool cycleTimeRemaining;  // the cycle time is shown as time left (pvx914)
  StatusVariant status;
};

constexpr int kTypeCount = 12;
constexpr int kRelayCount = 24;
constexpr int kTypeTextCapacity = 20;
constexpr int kDisplayNameCapacity = 25;
extern const QString kTdzTypeText;  // "tdz6000": the only type text without "TYP: "

// The constant table, rows in type-index order.
std::span<const ControllerType> ControllerTypeTable();

// Lower-cases the text and finds the row whose type text equals it, so both
// the identified "TYP: pvx372" and the table's "typ: pvx372" give row 0; -1
// when no row matches.
int TypeIndex(const QString& text);
QString TypeDisplayName(const QString& text);               // empty when no row matches
QString TypeTextOfDisplayName(const QString& displayName);  // exact; empty when none matches

// The row of an identified TypeText, compared exactly ("TYP: " + model word,
// or "tdz6000"); null for a text in no row.
const ControllerType* TypeOfTypeText(const QString& typeText);
// "TYP: pvx372" for a row, "tdz6000" for the length-prefixed type.
QString IdentifiedTypeText(const ControllerType& type);

// The stored step-name list of a type text ("typ: pvx5300", "typ: pvx6741",
// "typ: pv900kor", exact and case-sensitive): position 0 holds a single blank
// that is never offered; other types have no list (empty).
QStringList StepNameList(const QString& typeText);

// The thawing chamber's (tdz6000) step names: the "typ: pvx5300" list with
// positions 1-6 replaced by the station's own labels where those are not
// empty (the station names its six thawing steps).
QStringList TdzStepNameList(const QStringList& stationLabels);

// The pfb862's own step names, positions from 0 ("OSADZANIE").
const QStringList& Pfb862StepNames();

// Relay n of the record (index n - 1) comes from bit `bit` of block byte
// `byte`; byte -1 marks a relay the type does not have.
struct RelayBit {
  int byte = -1;
  int bit = 0;
};
using RelayMap = std::array<RelayBit, kRelayCount>;
const RelayMap& relayMap(RelayMapId id);
// Relays 1..24 (0/1) from `block`; bytes beyond the block read as 0.
std::array<std::uint8_t, kRelayCount> decodeRelays(RelayMapId id, std::span<const std::uint8_t> block);

// The status line of the monitor for the controller's status byte; the type
// (type text in either spelling) selects the variant.
QString StatusText(const QString& typeText, int status);
// The text of an event code of the registration records.
QString EventText(std::int32_t code);

// Temperatures: bit 7 of `high` is the sign, the rest tenths of a degree.
double SignMagnitudeTenths(int low, int high);
// A 16-bit two's-complement number of tenths, "%3.1f"; -100.1 and below is
// the sensor-fault text "--------".
QString TwosTenths(int high, int low);

// A temperature text, "%3.1f", and the placeholder shown instead when it
// would not fit the monitor's five characters.
QString tenthsText(double value);
QString fitTemperature(const QString& text);
extern const QString kNoValue;  // "--------"

}  // namespace kwzlink
