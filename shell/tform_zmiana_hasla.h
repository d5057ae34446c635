#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;

namespace shell {

// "Zmiana hasła użytkownika": the old password once, the new one twice.
class TForm_Zmiana_hasla : public QDialog {
 public:
  explicit TForm_Zmiana_hasla(QWidget* parent = nullptr);

  void save();    // "Zapisz"
  void cancel();  // "Anuluj" or the window closed
  void reject() override;

  // The new password when the change is accepted against the stored hash;
  // nothing when cancelled or refused.
  std::optional<QString> newPassword(const QString& storedHash) const;

  // Modal: shows the dialog over `parent` and decides as newPassword().
  static std::optional<QString> run(const QString& storedHash, QWidget* parent);

 private:
  QLineEdit* old_;
  QLineEdit* new_;
  QLineEdit* repeated_;
  bool saved_ = false;
};

}  // namespace shell
