/*
 * Builds the password-change dialog from three starred fields and two buttons, then turns its
 * outcome into a decision. The save and cancel paths only record whether the dialog was accepted.
 * The real check comes afterwards in newPassword, which passes that flag, the three field texts
 * and the stored hash to users::acceptedPassword. run ties the steps together: a modal exec, then
 * the decision, so the fields are read only after the window has closed.
 */
#include "shell/tform_zmiana_hasla.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/tpassworddlg.h"
#include "shell/users.h"

namespace shell {

TForm_Zmiana_hasla::TForm_Zmiana_hasla(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_Zmiana_hasla"));
  setWindowTitle(QStringLiteral("Zmiana hasła użytkownika"));
  auto* grid = new QGridLayout;
  // Each row puts the label in column 0 and the starred edit in column 1, with the label as buddy
  // so its mnemonic focuses the edit; the edit is returned for the member pointer.
  auto box = [&](int row, const char* labelName, const QString& label, const char* editName) {
    auto* l = new QLabel(label, this);
    l->setObjectName(QString::fromLatin1(labelName));
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(editName));
    showAsStars(e);
    l->setBuddy(e);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  old_ = box(0, "L_Stare", QStringLiteral("Podaj stare hasło:"), "E_Stare");
  new_ = box(1, "L_Nowe", QStringLiteral("Podaj nowe:"), "E_Nowe");
  repeated_ = box(2, "L_Powtorz", QStringLiteral("Powtórz nowe:"), "E_Powtorz");
  auto* saveButton = new QPushButton(QStringLiteral("Zapisz"), this);
  saveButton->setObjectName(QStringLiteral("B_Zapisz"));
  // As the default button it is what Enter in any field presses, so Enter saves.
  saveButton->setDefault(true);
  auto* cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
  cancelButton->setObjectName(QStringLiteral("B_Anuluj"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void TForm_Zmiana_hasla::save() {
  // The outcome is kept in saved_ and not taken from the dialog's result code, which run ignores.
  saved_ = true;
  accept();
}

void TForm_Zmiana_hasla::cancel() {
  saved_ = false;
  QDialog::reject();
}

// Escape and the frame's close button both arrive here, so they clear saved_ exactly as "Anuluj"
// does.
void TForm_Zmiana_hasla::reject() { cancel(); }

std::optional<QString> TForm_Zmiana_hasla::newPassword(const QString& storedHash) const {
  // Only gathers the inputs; the decision itself lies wholly in users::acceptedPassword.
  return users::acceptedPassword({saved_, old_->text(), new_->text(), repeated_->text()}, storedHash);
}

std::optional<QString> TForm_Zmiana_hasla::run(const QString& storedHash, QWidget* parent) {
  TForm_Zmiana_hasla dialog(parent);
  // The exec result is discarded because saved_ already carries it.
  dialog.exec();
  return dialog.newPassword(storedHash);
}

}  // namespace shell
