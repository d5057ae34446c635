#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "link/programtransfer.h"

// The cycle-condition sets in the database (prg_war): for each set its
// name, its controller type, the end condition of cycles 1-20 and the relay
// word of cycles 1-24; and which set each controller is bound to (the
// controller's Link_War, 0 for none).
namespace store {

class TDataModule1;

class ConditionStore {
 public:
  static constexpr int kEditedCycles = 20;
  static constexpr int kCycles = kwzlink::ProgramTransferBuffer::kCycles;

  struct ConditionSet {
    int id = 0;
    QString name;
    QString typeText;
    std::array<int, kEditedCycles> endConditions{};
    std::array<qint32, kCycles> relayWords{};
  };

  explicit ConditionStore(TDataModule1& dm) : dm_(dm) {}

  std::optional<ConditionSet> set(int id);
  // The set of that name whose type is `typeText`, letter case aside.
  std::optional<int> findSet(const QString& name, const QString& typeText);

  // The set a controller is bound to, when it is bound to one that exists.
  std::optional<int> boundSet(int controller);
  // Binds (set > 0) or unbinds (0) the controllers, in one transaction;
  // throws StoreError.
  void bind(const QList<int>& controllers, int set);
  // The controllers of a type as the conditions page lists them: the name,
  // and "->" and the bound set's name where the set exists.
  QStringList controllerItems(const QString& typeText);
  // The controller an item of that list names: the text before its "->"
  // (the whole text without one).
  static QString controllerOfItem(const QString& item);

  // Deletes the set and unbinds every controller bound to it, together: a
  // binding left behind would bind the controller to nothing, or, were the
  // number used again, to a set nobody chose for it. False (the engine's
  // text shown) when it failed; nothing changed then.
  bool deleteSet(int id);

  // The set into the condition part of the buffer: end conditions 1-20
  // (21-24 zero) and relay words 1-24.
  static void load(const ConditionSet& set, kwzlink::ProgramTransferBuffer& buffer);

  // A set read from a controller stored as a new set of the type, named
  // "Odebrany " + the date and time of `now`; its id. Throws StoreError (a
  // name in use among the type's sets: the table's own text).
  int saveReceived(const kwzlink::ProgramTransferBuffer& buffer, const QString& typeText, const QString& name);

  // After a read for comparing, one line per difference, cycles 1-24 in
  // order, the relay word of a cycle before its end condition. Only what
  // travels is compared: bits 0-23 of a relay word, the low byte of an end
  // condition.
  struct Difference {
    int cycle = 0;  // 1-24
    enum Kind { Relays, EndCondition } kind = Relays;
  };
  static QList<Difference> compare(const kwzlink::ProgramTransferBuffer& received, const ConditionSet& pc);

 private:
  void refreshTables();

  TDataModule1& dm_;
};

}  // namespace store
