/*
 * Copies the controller table's current record, or its edit buffer during an edit or insert, into
 * the link's CurrentController. Dataset controls are disabled while the fields are read.
 */
#include "controllers/loadcurrentcontroller.h"

#include "common/dialogs.h"
#include "link/controllerlink.h"
#include "store/engine/dataset.h"

namespace controllers {

bool LoadCurrentController(store::Dataset& t) {
  t.disableControls();
  bool loaded = false;
  try {
    // An insert on an empty table still has a buffer to read, so editing counts even when isEmpty
    // is true.
    const bool editing = t.state() == store::Dataset::State::Edit || t.state() == store::Dataset::State::Insert;
    if (t.active() && (editing || !t.isEmpty())) {
      kwzlink::CurrentController c;
      // The name is cut to the block's capacity, and the type text below is cut to 20 characters.
      c.name = t.text(QStringLiteral("NazwaSterow")).left(kwzlink::CurrentController::kNameCapacity);
      c.speed = t.asInt(QStringLiteral("Vtrans"));
      c.address = t.asInt(QStringLiteral("Adres485"));
      c.port = t.asInt(QStringLiteral("Com"));
      c.id = t.asInt(QStringLiteral("Id_numer"));
      c.clearBuffer = t.asBool(QStringLiteral("KasujBufor"));
      c.typeText = t.text(QStringLiteral("TypSterow")).left(20);
      c.protocol = t.asInt(QStringLiteral("PROTOKOL"));
      // The block is assigned whole, only after every field has been read; a throw before this
      // leaves the previous controller untouched.
      kwzlink::ControllerLink::instance().Current = c;
      loaded = true;
    }
  } catch (const store::StoreError&) {
    loaded = false;
  }
  t.enableControls();
  if (!loaded) Dialogs::current().error(QStringLiteral("Błąd inicjacji parametrów sterownika !"));
  return loaded;
}

}  // namespace controllers
