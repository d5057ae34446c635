#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The controller types the program windows work with, the type chosen in
// the management window (read by the editors), and the texts the windows
// build from a type.
namespace programs {

// One entry of the management window's type list.
struct ProgramType {
  const char* displayName;  // "PVX - 5300"
  const char* typeText;     // "typ: pvx5300"
  int typeIndex;            // row of the controller type table
};
const std::array<ProgramType, 3>& programTypes();

// The type chosen in the management window, for the whole program: the
// editors read it when they open.
struct CurrentControllerType {
  QString typeText;
  int typeIndex = -1;
  static CurrentControllerType& instance();
};

// Program slots of a type (0 for one not in the table).
int slotCount(const QString& typeText);

// Item i (0-based) of SlotList: "[%2d] " and the program's name, or
// "< brak >" for an empty slot. The PVX - 900K numbers its slots from 0, the
// others from 1. The name is taken as it is, never as part of the format.
QString slotItemText(int slot, int typeIndex, const QString& programName);
extern const QString kNoneText;  // "< brak >": no program, no step name

// The step names the editor offers for a type: "< brak >" first (position
// 0, no name), then names 1..n of its list, n being the type's step-name
// count. A type without a list offers "< brak >" alone.
QStringList stepNameChoice(const QString& typeText);

// The label of cycle c (1-24) in the cycle-condition comparison: its step
// name for the program-capable types while the type has a name for it, its
// number otherwise (a pv900kor has 24 cycles but 20 names).
QString cycleLabel(int typeIndex, int cycle);

}  // namespace programs
