#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QWidget;

namespace store {
class TDataModule1;
}
namespace shell {
struct Session;
}

namespace controllers {

// "Wybierz urządzenie": picks the controller of the next transaction. Ends
// accepted only after the controller table stands on the chosen record and
// CurrentController holds it; callers go on only then.
class TFrm_WybierzKVL final : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_WybierzKVL(store::TDataModule1& dm, QWidget* parent = nullptr);

  // The names of all controllers in the table's order; nothing picked.
  void refill();
  // "Dalej": false (the dialog stays) when the record cannot be found or loaded.
  bool proceed();
  QComboBox* names() const { return names_; }
  QPushButton* nextButton() const { return next_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  store::TDataModule1& dm_;
  QComboBox* names_;
  QPushButton* next_;
};

// The chooser made once and reused, shown modally over `owner`; true when a
// controller was chosen and loaded.
bool chooseController(QWidget* owner, shell::Session& session);

}  // namespace controllers
