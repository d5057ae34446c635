/*
 * Supplies the per-type texts of the cycle-condition windows: two fixed lists of 19 numbered end
 * conditions, built once, and the picture-name prefix of the relays. Type index 7 selects the
 * drying wording and the "900K_" prefix. Index 2 differs only in its prefix, and every other index
 * gets the chamber list and "5300_".
 */
#include "programs/conditiontexts.h"

namespace programs {

namespace {

// The one type index with its own end-condition wording and its own relay prefix.
constexpr int kDryingChamber = 7;

// Prefixes each text with its 0-based position, e.g. the first becomes "[0] -osiągnięcie czasu
// zadanego", with no space after the dash. The shown number is the stored value of the condition.
QStringList numbered(std::initializer_list<const char*> texts) {
  QStringList out;
  int n = 0;
  for (const char* t : texts) out.append(QStringLiteral("[%1] -").arg(n++) + QString::fromUtf8(t));
  return out;
}

}  // namespace

const QStringList& endConditionList(int typeIndex) {
  // Function-local statics are built on the first call and kept for the program's life, so the
  // returned references stay valid.
  static const QStringList chamber = numbered({
      "osiągnięcie czasu zadanego",
      "przekroczenie wartości zadanej temperatury w komorze",
      "przekroczenie wartości zadanej temperatury batonu",
      "przekroczenie wartości zadanej wilgotności",
      "osiągnięcie czasu zadanego lub przekroczenie wartości zadanej temperatury w komorze",
      "osiągnięcie czasu zadanego lub przekroczenie wartości zadanej temperatury batonu",
      "osiągnięcie czasu zadanego lub przekroczenie wartości zadanej wilgotności",
      "osiągnięcie czasu zadanego i przekroczenie wartości zadanej temperatury w komorze",
      "osiągnięcie czasu zadanego i przekroczenie wartości zadanej temperatury batonu",
      "osiągnięcie czasu zadanego i przekroczenie wartości zadanej wilgotności",
      "spadek temperatury w komorze poniżej wartości zadanej",
      "spadek temperatury w batonie poniżej wartości zadanej",
      "spadek wilgotności poniżej wartości zadanej",
      "osiągnięcie czasu zadanego lub spadek temperatury w komorze poniżej wartości zadanej",
      "osiągnięcie czasu zadanego lub spadek temperatury w batonie poniżej wartości zadanej",
      "osiągnięcie czasu zadanego lub spadek wilgotności poniżej wartości zadanej",
      "osiągnięcie czasu zadanego i spadek temperatury w komorze poniżej wartości zadanej",
      "osiągnięcie czasu zadanego i spadek temperatury w batonie poniżej wartości zadanej",
      "osiągnięcie czasu zadanego i spadek wilgotności poniżej wartości zadanej",
  });
  static const QStringList drying = numbered({
      "osiągnięcie zadanego czasu",
      "górne przekroczenie zadanej temperatury",
      "górne przekroczenie zadanej wilgotności drewna",
      "górne przekroczenie zadanej wilgotności komory",
      "górne przekroczenie zadanej temperatury lub osiągnięcie zadanego czasu",
      "górne przekroczenie zadanej wilgotności drewna lub osiągnięcie zadanego czasu",
      "górne przekroczenie zadanej wilgotności komory lub osiągnięcie zadanego czasu",
      "górne przekroczenie zadanej temperatury i osiągnięcie zadanego czasu",
      "górne przekroczenie zadanej wilgotności drewna i osiągnięcie zadanego czasu",
      "górne przekroczenie zadanej wilgotności komory i osiągnięcie zadanego czasu",
      "dolne przekroczenie zadanej temperatury",
      "dolne przekroczenie zadanej wilgotności drewna",
      "dolne przekroczenie zadanej wilgotności komory",
      "dolne przekroczenie zadanej temperatury lub osiągnięcie zadanego czasu",
      "dolne przekroczenie zadanej wilgotności drewna lub osiągnięcie zadanego czasu",
      "dolne przekroczenie zadanej wilgotności komory lub osiągnięcie zadanego czasu",
      "dolne przekroczenie zadanej temperatury i osiągnięcie zadanego czasu",
      "dolne przekroczenie zadanej wilgotności drewna i osiągnięcie zadanego czasu",
      "dolne przekroczenie zadanej wilgotności komory i osiągnięcie zadanego czasu",
  });
  // Any other index, including negative or unknown ones, gets the chamber list.
  return typeIndex == kDryingChamber ? drying : chamber;
}

QString relayPrefix(int typeIndex) {
  // Index 1 needs no case of its own: it shares the default "5300_" with every unlisted index.
  switch (typeIndex) {
    case 2:
      return QStringLiteral("6741_");
    case kDryingChamber:
      return QStringLiteral("900K_");
    default:
      return QStringLiteral("5300_");
  }
}

}  // namespace programs
