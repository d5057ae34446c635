#pragma once

#include <QList>
#include <QString>
#include <map>
#include <optional>

#include "link/programtransfer.h"

// The technological programs in the database: the programs of a controller
// type (prg_main) with their steps (prg_cykl), and the program slots of the
// controllers (prg_map). Everything that writes more than one row writes it
// in one transaction, so a failure leaves the tables as they were; the
// windows' tables that show these rows are refreshed afterwards.
namespace store {

class TDataModule1;

// Steps by their number (1-20; the numbering may have gaps).
using ProgramSteps = std::map<int, kwzlink::ProgramStep>;

class ProgramStore {
 public:
  static constexpr int kEditorSteps = 20;
  // Steps beyond the editor's rows that a save still clears.
  static constexpr int kHighestStep = 25;

  explicit ProgramStore(TDataModule1& dm) : dm_(dm) {}

  // The program of that name and exactly that type text.
  std::optional<int> findProgram(const QString& name, const QString& typeText);
  std::optional<QString> programName(int program);
  ProgramSteps steps(int program);

  // The steps of a program become `used`: each written (updated or added),
  // every other step numbered 1-25 deleted; one change-log entry for the
  // lot. All or nothing: on failure "Wystąpił błąd przy zapisie programu !"
  // is shown, the steps stay as they were, and false is returned.
  bool saveSteps(int program, const ProgramSteps& used);

  // The program, its steps and the slot mappings that name it, together.
  // False (the engine's text shown) when it failed; nothing is deleted then.
  bool deleteProgram(int program);

  // Slot mappings of a controller (slot numbers from 1).
  struct Mapping {
    int program = 0;
    QString typeText;  // the type current when it was made
  };
  std::optional<Mapping> mapping(int controller, int slotNumber);
  // Sets (adds or changes) the mapping; throws StoreError.
  void assign(int controller, int slotNumber, int program, const QString& typeText);
  void clearSlot(int controller, int slotNumber);
  void clearSlots(int controller, int count);
  // The program a slot shows: its mapping made under `typeText` (letter case
  // aside) and pointing to a program that exists. Any other mapping is no
  // program of this type ("< brak >").
  std::optional<int> slotProgram(int controller, int slotNumber, const QString& typeText);

  // Programs read from a controller: for every marked slot 0-49 of `buffer`
  // the program "Odebrany - " + the slot's name (or its number, "%2d") of
  // the type is added or changed, with Numer_programu = the slot and all 20
  // steps as read. All programs in one transaction, then one change-log
  // entry per program. On failure nothing is saved, the message of the
  // failed phase is shown and nothing is returned; otherwise the ids.
  std::optional<QList<int>> saveReceived(const kwzlink::ProgramTransferBuffer& buffer, const QString& typeText);
  static QString receivedName(const kwzlink::ProgramTransferBuffer& buffer, int slot);

  // Before a send: every marked slot whose slot shows a program gets the
  // program's name and steps 1-20 (missing steps zero); the others are
  // unmarked. The steps of every slot are cleared first.
  void fillForSend(kwzlink::ProgramTransferBuffer& buffer, int controller, const QString& typeText);

  // After a read for comparing: one line per marked slot that differs,
  // in slot order.
  struct Difference {
    int slotNumber = 0;  // slot + 1
    QString text;        // "brak programu na PC" or "różnice w parametrach"
  };
  QList<Difference> compare(const kwzlink::ProgramTransferBuffer& buffer, int controller, const QString& typeText);

 private:
  void refreshTables();

  TDataModule1& dm_;
};

}  // namespace store
