/*
 * A reusable filter dialog with four validated line edits. load() fills the fields from stored
 * criteria, and the buttons or Escape record in closed_ how the dialog ended. applyTo() writes the
 * fields back and uses closed_ to switch the filter on, switch it off with cleared criteria, or
 * leave its state alone. closed_ goes back to Other on load and on each show, so a close by any
 * other means (such as the title bar) keeps the active flag.
 */
#include "processes/tform_filtr_procesow.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "store/module/processfilter.h"

namespace processes {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A date field's day, zero when it is empty or holds no real date (a
// half-typed date narrows nothing rather than something unintended).
DateTime dayOf(const QLineEdit* edit) {
  // The trimmed text is parsed with the same yyyy-MM-dd format the placeholder shows. A text that
  // fails to parse gives a zero DateTime, so the bound is not applied.
  const QDate d = QDate::fromString(edit->text().trimmed(), kDateFormat);
  return d.isValid() ? DateTime::fromQDate(d) : DateTime();
}

// A zero day is shown as an empty field, the reverse of dayOf, so an unset bound survives load()
// followed by applyTo().
QString textOf(DateTime day) { return day.isZero() ? QString() : day.dateText(); }

}  // namespace

TForm_Filtr_procesow::TForm_Filtr_procesow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_Filtr_procesow"));
  setWindowTitle(QStringLiteral("Filtruj listę procesów"));
  auto field = [this](const char* name, int maxLength, const QString& pattern, const QString& placeholder) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    // The validator limits which characters can be typed, not whether the date is real. A
    // dash-and-digit text such as "2024-13-01" can still be entered and becomes zero through
    // dayOf.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    e->setPlaceholderText(placeholder);
    return e;
  };
  from_ = field("DateEdit_Od", 10, QStringLiteral("[0-9-]*"), QStringLiteral("rrrr-mm-dd"));
  to_ = field("DateEdit_Do", 10, QStringLiteral("[0-9-]*"), QStringLiteral("rrrr-mm-dd"));
  // Only digits: the product ID is compared whole, the program is 0-999.
  product_ = field("Edit_ID", 8, QStringLiteral("[0-9]*"), QString());
  // Three digits at most, so a program typed here is always 0-999.
  program_ = field("Edit_Program", 3, QStringLiteral("[0-9]*"), QString());

  auto* form = new QFormLayout;
  form->addRow(new QLabel(QStringLiteral("Od daty"), this), from_);
  form->addRow(new QLabel(QStringLiteral("Do daty"), this), to_);
  form->addRow(new QLabel(QStringLiteral("ID wyrobu"), this), product_);
  form->addRow(new QLabel(QStringLiteral("Program"), this), program_);

  filterButton_ = new QPushButton(QStringLiteral("Filtr"), this);
  filterButton_->setObjectName(QStringLiteral("Button_Filtr"));
  // Filtr is the default button, so Enter accepts the filter. The off button has autoDefault off,
  // so it never becomes the default when it gets focus.
  filterButton_->setDefault(true);
  auto* offButton = new QPushButton(QStringLiteral("&Wyłącz filtr"), this);
  offButton->setObjectName(QStringLiteral("Button_Wylacz"));
  offButton->setAutoDefault(false);
  connect(filterButton_, &QPushButton::clicked, this, &TForm_Filtr_procesow::acceptFilter);
  connect(offButton, &QPushButton::clicked, this, &TForm_Filtr_procesow::switchOff);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(filterButton_);
  buttons->addWidget(offButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  setMinimumWidth(300);
}

void TForm_Filtr_procesow::load(const store::ProcessFilter& filter) {
  from_->setText(textOf(filter.from));
  to_->setText(textOf(filter.to));
  product_->setText(filter.productId);
  // -1 means no program, which is shown as an empty field.
  program_->setText(filter.program < 0 ? QString() : QString::number(filter.program));
  closed_ = Closed::Other;
}

void TForm_Filtr_procesow::acceptFilter() {
  closed_ = Closed::Filter;
  accept();
}

void TForm_Filtr_procesow::switchOff() {
  from_->clear();
  to_->clear();
  product_->clear();
  program_->clear();
  closed_ = Closed::Off;
  // The fields are cleared before reject() so the dialog looks empty when it is opened again.
  // applyTo() still resets the stored criteria itself when closed_ is Off.
  reject();
}

void TForm_Filtr_procesow::applyTo(store::ProcessFilter& filter) const {
  // The fields are always copied first, even for Other, so the criteria follow the fields while
  // the active flag stays as it was. Example: an empty program field fails toInt, so the program
  // becomes -1.
  filter.from = dayOf(from_);
  filter.to = dayOf(to_);
  filter.productId = product_->text().trimmed();
  bool ok = false;
  const int program = program_->text().toInt(&ok);
  filter.program = ok ? program : -1;
  if (closed_ == Closed::Filter) {
    filter.active = true;
  } else if (closed_ == Closed::Off) {
    filter.active = false;
    filter.from = DateTime();
    filter.to = DateTime();
    filter.productId.clear();
    filter.program = -1;
  }
}

void TForm_Filtr_procesow::showEvent(QShowEvent* e) {
  // The dialog is reused, so the outcome of the previous closing is dropped on each show. Focus
  // goes to the first date field.
  closed_ = Closed::Other;
  QDialog::showEvent(e);
  from_->setFocus();
}

void TForm_Filtr_procesow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape goes through switchOff rather than the plain reject QDialog would do, so Escape also
    // switches the filter off.
    switchOff();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace processes
