/*
 * A print range dialog with two exclusive radio buttons and a panel of date and time fields, shown
 * only for a stretch. load() fills the fields with the process start and its default end and
 * selects the whole process. confirm() refuses a stretch ending before its start, and range()
 * gives the chosen stretch or an empty range for the whole process. Each moment is a date field
 * plus a time field joined into one DateTime.
 */
#include "processes/tform_zakresprocesu.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/dialogs.h"

namespace processes {

namespace {

DateTime moment(const QDateEdit* date, const QTimeEdit* time) {
  // The date at midnight plus the time field's milliseconds since midnight. Example: 2024-03-02
  // with 06:30:15 adds 23,415,000 ms.
  return DateTime::fromQDate(date->date()).addMs(time->time().msecsSinceStartOfDay());
}

void showMoment(DateTime t, QDateEdit* date, QTimeEdit* time) {
  date->setDate(t.qdate());
  // A time of day stays below 86,400,000 ms, so the int cast cannot overflow.
  time->setTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(t.timeOfDayMs())));
}

}  // namespace

TForm_ZakresProcesu::TForm_ZakresProcesu(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_ZakresProcesu"));
  setWindowTitle(QStringLiteral("Ustawienia drukowania"));

  auto* text = new QLabel(QStringLiteral("Wybierz zakres wydruku wybranego procesu:"), this);
  text->setObjectName(QStringLiteral("Label1"));
  whole_ = new QRadioButton(QStringLiteral("wydruk całego procesu"), this);
  whole_->setObjectName(QStringLiteral("RadioButton_Calosc"));
  fragment_ = new QRadioButton(QStringLiteral("wybrany fragment"), this);
  fragment_->setObjectName(QStringLiteral("RadioButton_Fragment"));
  // The whole process is checked from the start, matching the fields panel being hidden further
  // down.
  whole_->setChecked(true);

  auto dateEdit = [this](const char* name) {
    auto* e = new QDateEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
  };
  // Seconds shown: samples come seconds apart, and a stretch ending a
  // minute early would lose them.
  auto timeEdit = [this](const char* name) {
    auto* e = new QTimeEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return e;
  };
  fromDate_ = dateEdit("DateEdit_Od");
  fromTime_ = timeEdit("TimeEdit_Od");
  toDate_ = dateEdit("DateEdit_Do");
  toTime_ = timeEdit("TimeEdit_Do");

  fields_ = new QWidget(this);
  fields_->setObjectName(QStringLiteral("Panel_Zakres"));
  auto* grid = new QGridLayout(fields_);
  grid->setContentsMargins(20, 0, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Zakres od"), fields_), 0, 0);
  grid->addWidget(fromDate_, 0, 1);
  grid->addWidget(fromTime_, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Zakres do"), fields_), 1, 0);
  grid->addWidget(toDate_, 1, 1);
  grid->addWidget(toTime_, 1, 2);
  fields_->setVisible(false);
  // The panel follows the fragment button. The buttons are auto-exclusive, so checking "whole"
  // unchecks "fragment" and fires this with false.
  connect(fragment_, &QRadioButton::toggled, this, [this](bool on) { fields_->setVisible(on); });

  auto* print = new QPushButton(QStringLiteral("Drukuj"), this);
  print->setObjectName(QStringLiteral("Button_Drukuj"));
  print->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
  cancel->setObjectName(QStringLiteral("Button_Anuluj"));
  cancel->setAutoDefault(false);
  // There is no help topic for this dialog.
  auto* help = new QPushButton(QStringLiteral("Pomoc"), this);
  help->setObjectName(QStringLiteral("Button_Pomoc"));
  // The help button is in the button row but never shown.
  help->setVisible(false);
  connect(print, &QPushButton::clicked, this, &TForm_ZakresProcesu::confirm);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(whole_);
  layout->addWidget(fragment_);
  layout->addWidget(fields_);
  layout->addStretch();
  layout->addLayout(buttons);
  // With SetFixedSize the dialog resizes to its contents, so it grows and shrinks as the range
  // panel is shown or hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm_ZakresProcesu::load(DateTime start, std::optional<DateTime> end, std::optional<DateTime> lastSample) {
  // The fields are filled before the whole process is chosen, so they already hold start and end
  // if the user switches to a stretch.
  setShown(start, store::defaultRangeEnd(start, end, lastSample));
  chooseFragment(false);
}

void TForm_ZakresProcesu::chooseFragment(bool fragment) {
  (fragment ? fragment_ : whole_)->setChecked(true);
  fields_->setVisible(fragment);
}

bool TForm_ZakresProcesu::fragmentChosen() const { return fragment_->isChecked(); }

DateTime TForm_ZakresProcesu::fromShown() const { return moment(fromDate_, fromTime_); }
DateTime TForm_ZakresProcesu::toShown() const { return moment(toDate_, toTime_); }

void TForm_ZakresProcesu::setShown(DateTime from, DateTime to) {
  showMoment(from, fromDate_, fromTime_);
  showMoment(to, toDate_, toTime_);
}

bool TForm_ZakresProcesu::confirm() {
  // Only a stretch is checked: whole-process printing ignores the fields, and equal moments pass.
  if (fragmentChosen() && toShown() < fromShown()) {
    Dialogs::current().warning(QStringLiteral("Błędnie ustawiony zakres czasu"));
    return false;
  }
  accept();
  return true;
}

store::SampleRange TForm_ZakresProcesu::range() const {
  // An empty range stands for the whole process.
  if (!fragmentChosen()) return {};
  return {fromShown(), toShown()};
}

}  // namespace processes
