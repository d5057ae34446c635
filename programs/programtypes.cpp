/*
 * Finds a type's row in the link layer's controller type table by its type text, and derives slot
 * counts, slot item texts and step-name choices from that row. The chosen type lives in one
 * function-local static that all callers share.
 */
#include "programs/programtypes.h"

#include "link/controllertypes.h"

namespace programs {

const QString kNoneText = QStringLiteral("< brak >");

namespace {

// A type text that TypeIndex does not know gives nullptr, which callers turn into zero slots or no
// step names.
const kwzlink::ControllerType* typeRow(const QString& typeText) {
  const int index = kwzlink::TypeIndex(typeText);
  if (index < 0) return nullptr;
  return &kwzlink::ControllerTypeTable()[static_cast<std::size_t>(index)];
}

constexpr int kNumberedFromZero = 7;  // PVX - 900K

}  // namespace

const std::array<ProgramType, 3>& programTypes() {
  static const std::array<ProgramType, 3> types{{
      {"PVX - 5300", "typ: pvx5300", 1},
      {"PVX - 6741", "typ: pvx6741", 2},
      {"PVX - 900K", "typ: pv900kor", kNumberedFromZero},
  }};
  return types;
}

CurrentControllerType& CurrentControllerType::instance() {
  static CurrentControllerType type;
  return type;
}

int slotCount(const QString& typeText) {
  const kwzlink::ControllerType* row = typeRow(typeText);
  return row ? row->programSlots : 0;
}

QString slotItemText(int slot, int typeIndex, const QString& programName) {
  // E.g. slot 0 is shown as "[ 0] " on the 900K and as "[ 1] " on the other types.
  const int number = typeIndex == kNumberedFromZero ? slot : slot + 1;
  // The name is appended after formatting, so a '%' in it is shown as it is.
  return QString::asprintf("[%2d] ", number) + (programName.isEmpty() ? kNoneText : programName);
}

QStringList stepNameChoice(const QString& typeText) {
  QStringList choice{kNoneText};
  const QStringList names = kwzlink::StepNameList(typeText);
  const kwzlink::ControllerType* row = typeRow(typeText);
  const int count = row ? row->stepNameCount : 0;
  // Name 0 of the list is skipped because "< brak >" holds position 0. The loop stops at the
  // type's count or at the list's end, whichever comes first.
  for (int i = 1; i <= count && i < names.size(); ++i) choice.append(names[i]);
  return choice;
}

QString cycleLabel(int typeIndex, int cycle) {
  for (const ProgramType& t : programTypes()) {
    if (t.typeIndex != typeIndex) continue;
    const QStringList choice = stepNameChoice(QString::fromLatin1(t.typeText));
    // With 20 names the choice has 21 entries, so cycles 1-20 get names and cycle 21 or later
    // shows its number.
    return cycle >= 1 && cycle < choice.size() ? choice[cycle] : QString::number(cycle);
  }
  // A type index outside the three program types gives the plain number.
  return QString::number(cycle);
}

}  // namespace programs
