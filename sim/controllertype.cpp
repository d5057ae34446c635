/*
 * Builds the fixed table of twelve type profiles and looks types up in it by model word or type
 * text. Each profile pairs a model with its family, clock kind, cycle numbering and relay wiring.
 * The wirings are built once, either from byte lists or from explicit byte/bit pairs. make()
 * derives the type text and both ring flags from the model name itself. A name that matches no
 * entry yields an Unknown profile that uses the full-family wiring.
 */
#include "sim/controllertype.h"

namespace sim {

namespace {

using Relays = std::array<RelayBit, 24>;

// Gives the relays consecutive bits, low bit first, across the given bytes and stops at 24; for
// {40, 41, 42} relay 1 is byte 40 bit 0 and relay 9 is byte 41 bit 0.
Relays sequential(std::initializer_list<int> bytes) {
  Relays r{};
  int n = 0;
  for (int byte : bytes)
    for (int bit = 0; bit < 8 && n < 24; ++bit) r[n++] = RelayBit{byte, bit};
  return r;
}

// Gives the relays the pairs in list order; entries past the list keep byte -1, meaning the type
// lacks that relay.
Relays listed(std::initializer_list<RelayBit> bits) {
  Relays r{};
  int n = 0;
  for (const RelayBit& b : bits) r[n++] = b;
  return r;
}

// How the outputs are wired to the state block bytes in each family.
const Relays kWiringF = sequential({40, 41, 42});
const Relays kWiringA = listed(
    {{40, 0}, {40, 1}, {40, 2}, {41, 0}, {40, 3}, {40, 7}, {40, 4}, {40, 5}, {41, 1}, {40, 6}, {41, 2}, {41, 3}});
const Relays kWiringB = listed({{40, 0}, {40, 1}, {40, 2}, {41, 3}, {40, 4}, {40, 5}, {41, 6}, {40, 7}});
const Relays kWiringC = listed({{40, 7}, {40, 1}, {40, 2}, {40, 3}});
const Relays kWiringD = sequential({40});
// tdz6000: data bytes of its state answer (frame byte = data byte + 5).
const Relays kWiringT = sequential({37, 36, 35});

TypeProfile make(const char* model, Family family, ClockKind clock, bool fromOne, const Relays& relays, int running = 2,
                 int stopped = 1) {
  TypeProfile p;
  p.model = QString::fromLatin1(model);
  // Only tdz6000 carries its bare model as type text; every other type gets the "TYP: " prefix.
  p.typeText = p.model == QLatin1String("tdz6000") ? p.model : QStringLiteral("TYP: ") + p.model;
  p.family = family;
  p.clock = clock;
  p.cycleFromOne = fromOne;
  p.relays = relays;
  p.runningStatus = running;
  p.stoppedStatus = stopped;
  // The ring flags are chosen here by model name rather than passed in, so they can differ from
  // cycleFromOne.
  static const char* const ringFromOne[] = {"pvx372", "pvx084r", "pvx258r", "pvx093r"};
  for (const char* m : ringFromOne)
    if (p.model == QLatin1String(m)) p.ringCycleFromOne = true;
  p.ringHumidityUnused = p.model == QLatin1String("pvx084r") || p.model == QLatin1String("pvx093r");
  return p;
}

}  // namespace

const std::array<TypeProfile, 12>& knownTypes() {
  static const std::array<TypeProfile, 12> types{
      make("pvx5300", Family::Full, ClockKind::Digits, false, kWiringF),
      make("pvx6741", Family::Full, ClockKind::Digits, false, kWiringF),
      make("pv900kor", Family::Full, ClockKind::Digits, true, kWiringF, 3, 9),
      make("pvx093r", Family::Full, ClockKind::Digits, true, kWiringF),
      make("pfb862", Family::Full, ClockKind::Digits, false, kWiringF),
      make("pvx372", Family::Small, ClockKind::Digits, true, kWiringA),
      make("pvx258r", Family::Small, ClockKind::Digits, true, kWiringA),
      make("pvx914", Family::Small, ClockKind::Digits, false, kWiringB),
      make("pvx084r", Family::Small, ClockKind::Digits, true, kWiringC),
      make("pvn417", Family::Tumbler, ClockKind::None, false, kWiringD),
      make("hqr5917", Family::Recorder, ClockKind::Binary, false, Relays{}),
      make("tdz6000", Family::Prefixed, ClockKind::None, false, kWiringT),
  };
  return types;
}

TypeProfile profileFor(const QString& typeOrModel) {
  // Both sides are compared in lower case, so "TYP: PVX372" and " pvx372 " both find pvx372.
  const QString wanted = typeOrModel.trimmed().toLower();
  for (const TypeProfile& p : knownTypes())
    if (wanted == p.model || wanted == p.typeText.toLower()) return p;
  TypeProfile unknown;
  const QString given = typeOrModel.trimmed();
  // A "TYP: " prefix in any case is stripped so the unknown's type text does not carry it twice;
  // the model keeps the case it was given.
  const bool prefixed = given.startsWith(QLatin1String("TYP: "), Qt::CaseInsensitive);
  unknown.model = prefixed ? given.mid(5) : given;
  unknown.typeText = QStringLiteral("TYP: ") + unknown.model;
  unknown.family = Family::Unknown;
  unknown.relays = kWiringF;
  return unknown;
}

QString defaultTypeField(const QString& typeText) {
  // The firmware prints its model in capitals after "TYP: "; the PC lower-cases
  // everything but the first three characters. A tdz6000 prints itself bare.
  QString field =
      typeText.startsWith(QLatin1String("TYP: ")) ? QStringLiteral("TYP: ") + typeText.mid(5).toUpper() : typeText;
  // Pads with spaces or cuts to exactly 13 characters; "TYP: pvx372" (11 characters) becomes "TYP:
  // PVX372" plus two spaces.
  return field.leftJustified(13, QLatin1Char(' '), true);
}

}  // namespace sim
