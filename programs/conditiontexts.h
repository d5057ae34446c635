#pragma once

#include <QString>
#include <QStringList>

// What the cycle-condition windows show for a controller type: the end
// conditions a cycle can have (the stored value is the position in the
// list) and the picture-name prefix of the type's relays.
namespace programs {

// The 19 end conditions of a type; the pv900kor (type index 7) has its
// own wording, every other type the chamber one.
const QStringList& endConditionList(int typeIndex);

// "5300_", "6741_" or "900K_" by type index (1, 2, 7); "5300_" for any
// other type.
QString relayPrefix(int typeIndex);

}  // namespace programs
