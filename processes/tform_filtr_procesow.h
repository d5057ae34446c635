#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace store {
struct ProcessFilter;
}

namespace processes {

// "Filtruj listę procesów": the dates, product ID and program of the
// process filter. Made once by the process list and reused; the list reads
// the outcome through applyTo() after each closing.
class TForm_Filtr_procesow final : public QDialog {
  Q_OBJECT
 public:
  enum class Closed { Filter, Off, Other };

  explicit TForm_Filtr_procesow(QWidget* parent = nullptr);

  // The fields as the stored criteria say ("" for none, program -1 empty).
  void load(const store::ProcessFilter& filter);
  // "Filtr": the filter is switched on when the window closes.
  void acceptFilter();
  // "&Wyłącz filtr" and Escape: every field emptied, the filter off.
  void switchOff();
  Closed closedBy() const { return closed_; }
  // Takes the fields into `filter` (whole days, -1 for an empty program),
  // then switches it on, off (with the criteria reset) or leaves its state
  // as it was, after how the window was closed.
  void applyTo(store::ProcessFilter& filter) const;

  QLineEdit* fromEdit() const { return from_; }
  QLineEdit* toEdit() const { return to_; }
  QLineEdit* productEdit() const { return product_; }
  QLineEdit* programEdit() const { return program_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QLineEdit* from_;
  QLineEdit* to_;
  QLineEdit* product_;
  QLineEdit* program_;
  QPushButton* filterButton_;
  Closed closed_ = Closed::Other;
};

}  // namespace processes
