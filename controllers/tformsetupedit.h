#pragma once

#include <QDialog>
#include <optional>

#include "store/setup/setupfunctions.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace controllers {

// "Edycja Wartości Funkcji": one setup value, edited as its function says:
// a whole number in its range (SpinEdit1), a fixed-point number with its
// decimals (FloatEdit1), or one of its options (ComboBox1). Label_Opis names
// the function, Label_Zakres tells the range; Bit_Zapisz and Bit_Anuluj.
// Only values a controller's word and the setup table both carry can be
// entered: the range is cut to -32768 .. 32767.
class TFormSetupEdit final : public QDialog {
  Q_OBJECT
 public:
  TFormSetupEdit(const store::SetupFunction& function, int value, QWidget* parent = nullptr);

  store::SetupValueKind kind() const { return function_.kind(); }
  QSpinBox* spin() const { return spin_; }
  QDoubleSpinBox* decimal() const { return decimal_; }
  QComboBox* options() const { return options_; }
  QString rangeText() const;

  // The value to store as the controls stand: the whole number, the
  // decimal times 10^p rounded, or the stored value of the option chosen
  // (the value given when no option is chosen).
  int chosenValue() const;
  // "Zapisz": closes with the value kept for result().
  void save();
  // What "Zapisz" kept; nothing after "Anuluj" or Esc.
  std::optional<int> result() const { return result_; }

  // Shown modally over `parent`: the value to store, nothing when cancelled.
  static std::optional<int> edit(const store::SetupFunction& function, int value, QWidget* parent);

 private:
  store::SetupFunction function_;
  int value_;
  std::optional<int> result_;
  QLabel* description_;
  QLabel* range_;
  QSpinBox* spin_;
  QDoubleSpinBox* decimal_;
  QComboBox* options_;
  QPushButton* save_;
  QPushButton* cancel_;
};

}  // namespace controllers
