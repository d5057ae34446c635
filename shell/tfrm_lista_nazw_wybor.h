#pragma once

#include <QDialog>
#include <optional>

class QToolButton;

namespace shell {

// "Wybierz listę: ...": which page of the process names window to open.
// The additional registers exist only in the user-defined identification
// mode (2), so only there is their button shown (and the dialog widened).
class TFrm_Lista_Nazw_wybor final : public QDialog {
  Q_OBJECT
 public:
  explicit TFrm_Lista_Nazw_wybor(int idMode, QWidget* parent = nullptr);

  // 0, 1 or 2 for the three buttons; -1 while none was pressed.
  int choice() const { return choice_; }
  void choose(int page);

  // Shows the dialog modally over `owner`; nothing when it was closed
  // without a choice.
  static std::optional<int> ask(int idMode, QWidget* owner);

 private:
  int choice_ = -1;
};

}  // namespace shell
