/*
 * Shows one setup function's value for editing. All three input controls are created, but only the
 * one that matches the function's kind is set up and shown, and the range label is hidden for
 * option lists. Values are kept as whole numbers: a decimal function shows value / 10^precision,
 * and chosenValue multiplies back and rounds. save() stores chosenValue in result_ before
 * accept(), so result() stays empty after a cancel. edit() builds the dialog, runs it modally and
 * returns result().
 */
#include "controllers/tformsetupedit.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace controllers {

namespace {

// Field width of each bound in the decimal range text, so "%*.*f" with p = 1 pads 1.5 to "   1.5".
constexpr int kRangeWidth = 6;

// The factor between the stored whole number and the shown decimal: precision 2 gives 100, so a
// stored 1234 shows as 12.34.
double scale(int precision) { return std::pow(10.0, precision); }

}  // namespace

TFormSetupEdit::TFormSetupEdit(const store::SetupFunction& function, int value, QWidget* parent)
    : QDialog(parent), function_(function), value_(value) {
  setObjectName(QStringLiteral("FormSetupEdit"));
  setWindowTitle(QStringLiteral("Edycja Wartości Funkcji"));
  description_ = new QLabel(function.name, this);
  description_->setObjectName(QStringLiteral("Label_Opis"));
  description_->setWordWrap(true);
  QFont bold = description_->font();
  bold.setBold(true);
  description_->setFont(bold);
  range_ = new QLabel(this);
  range_->setObjectName(QStringLiteral("Label_Zakres"));
  spin_ = new QSpinBox(this);
  spin_->setObjectName(QStringLiteral("SpinEdit1"));
  decimal_ = new QDoubleSpinBox(this);
  decimal_->setObjectName(QStringLiteral("FloatEdit1"));
  options_ = new QComboBox(this);
  options_->setObjectName(QStringLiteral("ComboBox1"));
  save_ = new QPushButton(QStringLiteral("Zapisz"), this);
  save_->setObjectName(QStringLiteral("Bit_Zapisz"));
  save_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Anuluj"), this);
  cancel_->setObjectName(QStringLiteral("Bit_Anuluj"));

  const int p = function.precision;
  switch (kind()) {
    case store::SetupValueKind::Range:
      spin_->setRange(function.lowest(), function.highest());
      spin_->setValue(value);
      break;
    case store::SetupValueKind::Decimal:
      decimal_->setDecimals(p);
      // One spin step is one unit of the stored integer: p = 2 gives steps of 0.01.
      decimal_->setSingleStep(1.0 / scale(p));
      // The bounds are scaled the same way: lowest -500 and highest 500 with p = 1 give -50.0 ..
      // 50.0.
      decimal_->setRange(function.lowest() / scale(p), function.highest() / scale(p));
      decimal_->setValue(value / scale(p));
      break;
    case store::SetupValueKind::Options:
      for (const store::SetupOption& o : function.options) options_->addItem(o.text, o.value);
      // The option stored as the value; a value no option has selects none.
      options_->setCurrentIndex(function.optionIndexOf(value));
      break;
  }
  // The text is set for every kind, but it is hidden for option lists a few lines below.
  range_->setText(rangeText());
  spin_->setVisible(kind() == store::SetupValueKind::Range);
  decimal_->setVisible(kind() == store::SetupValueKind::Decimal);
  options_->setVisible(kind() == store::SetupValueKind::Options);
  range_->setVisible(kind() != store::SetupValueKind::Options);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(description_);
  layout->addWidget(spin_);
  layout->addWidget(decimal_);
  layout->addWidget(options_);
  layout->addWidget(range_);
  layout->addStretch();
  layout->addLayout(buttons);
  setMinimumWidth(360);
  connect(save_, &QPushButton::clicked, this, &TFormSetupEdit::save);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFormSetupEdit::rangeText() const {
  const int p = function_.precision;
  if (kind() == store::SetupValueKind::Decimal)
    return QString::asprintf("%*.*f do %*.*f", kRangeWidth, p, function_.lowest() / scale(p), kRangeWidth, p,
                             function_.highest() / scale(p));
  // Whole-number bounds for Range, and for Options, whose label is hidden, e.g. "0 ... 99".
  return QString::asprintf("%d ... %d", function_.lowest(), function_.highest());
}

int TFormSetupEdit::chosenValue() const {
  switch (kind()) {
    case store::SetupValueKind::Range:
      return spin_->value();
    case store::SetupValueKind::Decimal:
      // Rounded, not truncated: 12.34 * 100 can come out as 1233.999..., which rounds to 1234 but
      // would truncate to 1233.
      return static_cast<int>(std::lround(decimal_->value() * scale(function_.precision)));
    case store::SetupValueKind::Options:
      // With no option selected (index -1, e.g. the stored value matches no option), the value the
      // dialog opened with is kept.
      return options_->currentIndex() >= 0 ? options_->currentData().toInt() : value_;
  }
  // Reached only if kind() returns a value outside the three cases handled above.
  return value_;
}

void TFormSetupEdit::save() {
  // Stored before accept() so the value is already there when exec() returns.
  result_ = chosenValue();
  accept();
}

std::optional<int> TFormSetupEdit::edit(const store::SetupFunction& function, int value, QWidget* parent) {
  // The dialog lives on the stack, and exec() blocks until Zapisz, Anuluj or Esc. The result is
  // read before the dialog is destroyed on return.
  TFormSetupEdit dialog(function, value, parent);
  dialog.exec();
  return dialog.result();
}

}  // namespace controllers
