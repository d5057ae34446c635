#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace store {

class Database;

// What the PC knows of the setup functions (F00 ... F99) of each controller
// type: their names (funcname), ranges, decimals and options (funpoz).
// Values are the raw integers the setup table stores; a value with p
// decimals means stored / 10^p.

// Which functions a type's setup shows, by the type index of the type table.
enum class SetupPage {
  Functions,  // the type's function set (it may be empty: "no list")
  Unknown,    // the "Nieznane urządzenie" page: an unknown type or tdz6000
};
struct SetupFunctionSet {
  SetupPage page = SetupPage::Unknown;
  int firstId = -1;  // ID_FUN of function 0; -1 for no list
  int count = 0;
};
SetupFunctionSet setupFunctionSet(int typeIndex);

struct SetupOption {
  int value = 0;  // PozycjaOpisu: the value the setup table stores for it
  QString text;   // Opis
  bool operator==(const SetupOption&) const = default;
};

enum class SetupValueKind { Range, Decimal, Options };

// A function's properties: its first funpoz row, its options those of the
// function its negative PozycjaOpisu names.
struct SetupFunction {
  int id = 0;
  QString name;
  bool described = false;  // a funpoz row was found
  bool range = true;       // Zakres
  int from = -32768;       // ZakresOd, ZakresDo (raw integers)
  int to = 32767;
  int precision = 0;  // FloatPrec when 1..4, else 0
  QList<SetupOption> options;

  SetupValueKind kind() const;
  // The bounds an edit may take: the function's range, within what the
  // setup table and a controller's word both carry (-32768 .. 32767).
  int lowest() const;
  int highest() const;
  // The index in `options` of the option stored as `value`; -1 for none.
  int optionIndexOf(int value) const;
};

class SetupFunctions {
 public:
  // Reads both tables; throws StoreError when they cannot be read.
  static SetupFunctions load(Database& db);

  // Empty when the id has no row in funcname.
  std::optional<QString> name(int id) const;
  // The function with its properties; its name empty and `described` false
  // when the tables do not know it.
  SetupFunction function(int id) const;

  // The value's text as the setup grid shows it: the number divided by
  // 10^precision, eight characters wide ("    12.5"), or for a function with
  // options the text of the option stored as `value` (the number when none).
  QString valueText(int id, int value) const;

  // Test and tool use: a catalogue made of known rows.
  void addName(int id, const QString& name) { names_.insert(id, name); }
  void addRow(int id, bool range, int from, int to, int precision, int position, const QString& text);

 private:
  struct Row {
    bool range;
    int from, to, precision, position;
    QString text;
  };
  QHash<int, QString> names_;
  QHash<int, QList<Row>> rows_;  // by NrFunkcji, in table order
};

}  // namespace store
