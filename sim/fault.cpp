/*
 * Maps each fault kind to the lower-case word that names it in text commands, in both directions,
 * through one shared table.
 */
#include "sim/fault.h"

#include <array>
#include <utility>

namespace sim {

namespace {

constexpr std::array<std::pair<FaultKind, const char*>, 6> kNames{{
    {FaultKind::NoAnswer, "noanswer"},
    {FaultKind::LateAnswer, "late"},
    {FaultKind::WrongAck, "wrongack"},
    {FaultKind::BadCheck, "badcheck"},
    {FaultKind::Truncated, "truncated"},
    {FaultKind::GarbageBefore, "garbage"},
}};

}  // namespace

QString faultKindName(FaultKind kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind) return QString::fromLatin1(name);
  return {};
}

// The word may come in any case and with surrounding spaces; a word not in the table gives an
// empty result.
std::optional<FaultKind> faultKindFromName(const QString& name) {
  const QString lower = name.trimmed().toLower();
  for (const auto& [k, n] : kNames)
    if (lower == QLatin1String(n)) return k;
  return std::nullopt;
}

}  // namespace sim
