#pragma once

#include <QString>

// The controller of the next transaction, filled by the windows (from the
// controller table) right before they start a worker thread.
namespace kwzlink {

struct CurrentController {
  static constexpr int kNameCapacity = 50;
  int id = 0;               // Id_numer
  QString name;             // NazwaSterow
  int port = 0;             // Com, 1..8
  int address = 0;          // Adres485
  int speed = 9600;         // Vtrans
  bool clearBuffer = true;  // KasujBufor
  QString typeText;         // TypSterow, up to 20 characters
  int protocol = 1;         // PROTOKOL: 0 memory protocol, 1 block protocol
};

}  // namespace kwzlink
