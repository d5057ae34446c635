#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The relay pictures of the detail view (and of the programs editor), drawn
// in code: one picture per name prefix + relay number + "_" + state, e.g.
// "TDZ_3_1" is relay 3 of a tdz6000, switched on. A picture shows the relay's
// number and whether it is on (lit green) or off (grey); the symbol differs
// by controller family so that a glance tells a coil board from a contact
// board. Meant to read well at about 40 x 40 pixels.
namespace controllers {

struct RelayLayout {
  int count = 0;   // relays the type shows; 0 for a type without relays
  QString prefix;  // picture name prefix, "TDZ_", "5300_", ...
};

// The relays of a type, by its type text in any spelling the link uses
// ("TYP: pvx5300", "typ: pvx5300", "tdz6000") or its bare model word
// ("pvx5300"); {0, ""} for a type without relay pictures.
RelayLayout RelayLayoutOf(const QString& typeText);

// The name of relay `relay` (from 1) in state `on` for a prefix.
QString RelayPictureName(const QString& prefix, int relay, bool on);

// The picture for a name; a null image (pixmap) for a name that is not
// prefix + relay number within the prefix's count + "_0" or "_1", or an
// empty size.
QImage RelayImage(const QString& name, QSize size);
QPixmap RelayPicture(const QString& name, QSize size);

}  // namespace controllers
