/*
 * Reads the logger row with the given id into a CurrentController; a store error from the query
 * gives an empty result, as a missing row does.
 */
#include "store/download/controllerrecord.h"

#include "store/engine/database.h"

namespace store {

std::optional<kwzlink::CurrentController> readControllerRecord(Database& db, int id) {
  try {
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT \"NazwaSterow\", \"Com\", \"Adres485\", \"Vtrans\", \"KasujBufor\", \"TypSterow\", "
                       "\"PROTOKOL\" FROM \"logger\" WHERE \"Id_numer\" = ?"),
        {id});
    if (!q.next()) return std::nullopt;
    kwzlink::CurrentController c;
    c.id = id;
    // Longer texts are cut rather than refused: the name to kNameCapacity characters, the type
    // text to 20.
    c.name = q.value(0).toString().left(kwzlink::CurrentController::kNameCapacity);
    c.port = q.value(1).toInt();
    c.address = q.value(2).toInt();
    c.speed = q.value(3).toInt();
    c.clearBuffer = q.value(4).toInt() != 0;
    c.typeText = q.value(5).toString().left(20);
    c.protocol = q.value(6).toInt();
    return c;
  } catch (const StoreError&) {
    return std::nullopt;
  }
}

}  // namespace store
