#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "link/controllertypes.h"
#include "link/resultcode.h"

// One controller's current state as the monitor and the detail view show
// it. Command 102 fills one shared instance; the monitor keeps copies. Texts
// hold at most the capacities below (the record's fixed-size text fields).
namespace kwzlink {

struct CurrentStateRecord {
  static constexpr int kTypeTextCapacity = 20;
  static constexpr int kProductIdCapacity = 39;
  static constexpr int kValueCapacity = 8;
  static constexpr int kDateCapacity = 10;
  static constexpr int kVersionCapacity = 54;

  QString typeText;
  QString productId;  // eight digit characters
  QString measuredCore;
  QString measuredChamber;
  QString measuredHumidity;
  QString setCore;
  QString setChamber;
  QString setHumidity;
  QString date;          // "yyyy-mm-dd", "??-??-??" when the controller's clock is unknown
  QString time;          // "hh:nn:ss", "**:**" when unknown
  QString setCycleTime;  // "hh:mm"
  QString cycleTime;     // elapsed (pvx914: remaining) cycle time
  std::int32_t program = 0;
  std::int32_t cycle = 0;
  bool running = false;
  std::array<std::uint8_t, kRelayCount> relays{};
  ResultCode result = 0;  // of the last transaction, written after every command
  std::int32_t stepIndex = 0;
  std::int32_t status = 0;
  QString version;
  std::int32_t writePos = 0;  // registration buffer counters
  std::int32_t readPos = 0;
  std::int32_t blockCount = 0;
  std::int32_t extraByte = 0;
  std::array<QString, 4> extra;  // type-specific values
  // Owned by the monitor; the link never writes these two.
  double firstSeen = 0;
  std::int32_t savedBlockCount = 0;
  float delta = 0;
  std::array<std::uint8_t, 2> statusBits{};  // tdz6000 only
  std::int32_t alarm = 0;                    // tdz6000 only

  // Back to zero, except the monitor's own fields.
  void clearLinkFields();
  // Cuts every text to its field's capacity.
  void fitTexts();
};

}  // namespace kwzlink
