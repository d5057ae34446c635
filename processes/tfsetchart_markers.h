#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace processes {

// The graphic markers of the chart printout. The settings rows keep the
// character codes of the old symbol font ("n", "o", ...); they are shown
// and printed as the Unicode symbols of the same look in DejaVu Sans,
// which Debian ships.
namespace markers {

inline constexpr const char* kFontFamily = "DejaVu Sans";

// The 64 stored codes offered in the settings window, in list order.
QStringList storedCodes();
// The symbol drawn for a stored code; an unknown code is drawn as itself.
QString symbolOf(const QString& stored);

}  // namespace markers
}  // namespace processes
