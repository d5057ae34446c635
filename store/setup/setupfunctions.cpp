/*
 * Reads the setup-function catalogue from funcname and funpoz into two hashes: names by ID_FUN,
 * and funpoz rows grouped by NrFunkcji. It builds SetupFunction values from them on demand.
 * valueText turns a stored raw integer into grid text using the result of function().
 * setupFunctionSet maps a controller type index to the IDs its setup page shows.
 */
#include "store/setup/setupfunctions.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>

#include "link/controllertypes.h"
#include "store/engine/database.h"

namespace store {

namespace {

constexpr int kWordLowest = -32768;
constexpr int kWordHighest = 32767;
constexpr int kValueWidth = 8;

}  // namespace

// The IDs run from firstId to firstId+count-1, so type 1 covers 200 .. 255. Types 8 to 10 get the
// function page with an empty list.
SetupFunctionSet setupFunctionSet(int typeIndex) {
  switch (typeIndex) {
    case 0:  // pvx372
    case 6:  // pvx258r
      return {SetupPage::Functions, 0, 61};
    case 1:  // pvx5300
    case 2:  // pvx6741
    case 3:  // pfb862
      return {SetupPage::Functions, 200, 56};
    case 4:  // hqr5917
      return {SetupPage::Functions, 400, 54};
    case 5:  // pvx084r
      return {SetupPage::Functions, 600, 60};
    case 7:  // pv900kor
      return {SetupPage::Functions, 700, 55};
    case 8:   // pvx093r
    case 9:   // pvn417
    case 10:  // pvx914
      return {SetupPage::Functions, -1, 0};
    default:  // tdz6000 and types the table does not know
      return {};
  }
}

SetupValueKind SetupFunction::kind() const {
  // A function without a range has options whatever its precision.
  if (!range) return SetupValueKind::Options;
  return precision > 0 ? SetupValueKind::Decimal : SetupValueKind::Range;
}

// highest is clamped to at least lowest, so a range stored as 5 to 2 gives 5 .. 5.
int SetupFunction::lowest() const { return std::clamp(from, kWordLowest, kWordHighest); }
int SetupFunction::highest() const { return std::clamp(to, lowest(), kWordHighest); }

int SetupFunction::optionIndexOf(int value) const {
  for (int i = 0; i < options.size(); ++i)
    if (options[i].value == value) return i;
  return -1;
}

SetupFunctions SetupFunctions::load(Database& db) {
  SetupFunctions f;
  QSqlQuery names = db.exec(QStringLiteral("SELECT \"ID_FUN\", \"NazwaFunkcji\" FROM \"funcname\""));
  while (names.next()) f.addName(names.value(0).toInt(), names.value(1).toString());
  // The table's order is that of its index NR_FUN and, within a function,
  // the order its rows were written in.
  QSqlQuery rows = db.exec(
      QStringLiteral("SELECT \"NrFunkcji\", \"Zakres\", \"ZakresOd\", \"ZakresDo\", \"FloatPrec\", \"PozycjaOpisu\", "
                     "\"Opis\" FROM \"funpoz\" ORDER BY \"NrFunkcji\", rowid"));
  while (rows.next())
    f.addRow(rows.value(0).toInt(), rows.value(1).toInt() != 0, rows.value(2).toInt(), rows.value(3).toInt(),
             rows.value(4).toInt(), rows.value(5).toInt(), rows.value(6).toString());
  return f;
}

void SetupFunctions::addRow(int id, bool range, int from, int to, int precision, int position, const QString& text) {
  rows_[id].append(Row{range, from, to, precision, position, text});
}

std::optional<QString> SetupFunctions::name(int id) const {
  const auto it = names_.constFind(id);
  if (it == names_.cend()) return std::nullopt;
  return *it;
}

SetupFunction SetupFunctions::function(int id) const {
  SetupFunction f;
  f.id = id;
  f.name = names_.value(id);
  const auto it = rows_.constFind(id);
  if (it == rows_.cend() || it->isEmpty()) return f;
  const Row& first = it->first();
  f.described = true;
  f.range = first.range;
  f.from = first.from;
  f.to = first.to;
  // A precision such as 5 or -1 counts as 0 decimals.
  f.precision = first.precision >= 1 && first.precision <= 4 ? first.precision : 0;
  if (!f.range) {
    // A negative position names the function whose options this one shares.
    const QList<Row>& own = first.position < 0 ? rows_.value(-first.position) : *it;
    for (const Row& r : own) f.options.append({r.position, r.text});
  }
  return f;
}

QString SetupFunctions::valueText(int id, int value) const {
  const SetupFunction f = function(id);
  if (f.described && !f.range) {
    const int i = f.optionIndexOf(value);
    if (i >= 0) return f.options[i].text;
  }
  // With precision 1, the value 125 prints as "    12.5". With precision 0 the integer prints with
  // no decimal point.
  const double shown = value / std::pow(10.0, f.precision);
  return QString::asprintf("%*.*f", kValueWidth, f.precision, shown);
}

}  // namespace store
