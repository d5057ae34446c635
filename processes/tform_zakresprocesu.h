#pragma once

#include <QDialog>
#include <optional>

#include "common/datetime.h"
#include "store/module/samplerange.h"

class QDateEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QWidget;

namespace processes {

// "Ustawienia drukowania": the whole process or a stretch of it for the
// table printout. The printout reads the outcome through range() after
// "Drukuj".
class TForm_ZakresProcesu final : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_ZakresProcesu(QWidget* parent = nullptr);

  // The process to print: its start, its end (none for a process still
  // running or registered on-line) and the time of its last sample (none
  // without samples). "Zakres od" shows the start, "Zakres do" the end
  // (store::defaultRangeEnd: the last sample for a process without an end).
  // The whole process is chosen again.
  void load(DateTime start, std::optional<DateTime> end, std::optional<DateTime> lastSample);
  // "wybrany fragment" (true) or "wydruk całego procesu"; only the first
  // shows the range fields.
  void chooseFragment(bool fragment);
  bool fragmentChosen() const;
  // The moments the fields show (date plus the time of day of its field).
  DateTime fromShown() const;
  DateTime toShown() const;
  void setShown(DateTime from, DateTime to);

  // "Drukuj": a stretch whose end lies before its start is refused with
  // "Błędnie ustawiony zakres czasu" (equal moments are a stretch of one
  // moment); otherwise the dialog is accepted. True when it was.
  bool confirm();
  // The outcome: the chosen stretch, or both ends zero for the whole
  // process.
  store::SampleRange range() const;

 private:
  QRadioButton* whole_;
  QRadioButton* fragment_;
  QWidget* fields_;
  QDateEdit* fromDate_;
  QTimeEdit* fromTime_;
  QDateEdit* toDate_;
  QTimeEdit* toTime_;
};

}  // namespace processes
