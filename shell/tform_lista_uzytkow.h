#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "shell/users.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QWidget;

namespace store {
class DatasetModel;
}

namespace shell {

struct Session;

// "Lista użytkowników": the users with their levels; administrators above
// 100 edit them, everybody may change the password of their own record.
// The grid never shows the password column.
class TForm_Lista_Uzytkow : public QDialog {
 public:
  explicit TForm_Lista_Uzytkow(Session& session, QWidget* parent = nullptr);
  ~TForm_Lista_Uzytkow() override;

  users::UserList& list() { return list_; }

  // The navigator and the keys; each refuses what the logged level may not
  // do, and shows the table's refusals.
  bool insertUser();  // Insert, "+": a new record, the code box gets the focus
  bool deleteUser();  // "-": asks first
  bool postEdit();    // Enter, "✓"
  void cancelEdit();  // "✗"
  bool first();
  bool prior();
  bool next();
  bool last();
  bool moveToRow(int row);  // a click in the grid

  // The boxes as the user types into them.
  bool setCode(const QString& code);
  bool setName(const QString& name);
  bool setLevelChoice(int index);

  // "Hasło": asks for the change through askPassword; a refused or
  // cancelled change leaves the stored password and says so.
  bool changePassword();
  // The password change dialog; tests put a non-modal stand-in here.
  std::function<std::optional<QString>(const QString& storedHash, QWidget* parent)> askPassword;

  // Closing ("Zamknij", Escape, the window's close) with a pending edit
  // asks whether to save it; false keeps the window open (the save was
  // refused).
  bool mayClose();
  void reject() override;

  // The boxes and the grid's selection follow the table's current record.
  void showRecord();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool move(const std::function<void()>& step);

  users::UserList list_;
  store::DatasetModel* model_;
  QTableView* grid_;
  QLineEdit* code_;
  QLineEdit* name_;
  QComboBox* level_;
  QWidget* navigator_;
  QPushButton* passwordButton_;
  int listener_ = 0;
  bool syncing_ = false;
};

}  // namespace shell
