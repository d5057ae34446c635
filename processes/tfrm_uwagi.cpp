/*
 * TFrm_Uwagi edits the "Uwagi" field of the processes dataset's current record. prepare() must
 * come before the window is shown: it puts the record into edit state and fills the heading labels
 * and the editor. "Zapisz" posts the notes through save() and accepts only if that succeeded;
 * "Anuluj", closing the window and Esc all go through cancelEdit. save and cancelEdit act only
 * while the dataset is in Edit state, so calling either after the other does nothing.
 */
#include "processes/tfrm_uwagi.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "shell/storestep.h"
#include "store/engine/dataset.h"

namespace processes {

namespace {
// The field the notes are read from and written to.
const QString kNotes = QStringLiteral("Uwagi");
}

TFrm_Uwagi::TFrm_Uwagi(store::Dataset& processes, QWidget* parent) : QDialog(parent), t_(processes) {
  setObjectName(QStringLiteral("Frm_Uwagi"));
  controller_ = new QLabel(this);
  controller_->setObjectName(QStringLiteral("Label_Sterownik"));
  controller_->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
  process_ = new QLabel(this);
  process_->setObjectName(QStringLiteral("Label_Proces"));
  process_->setStyleSheet(QStringLiteral("color: navy;"));
  start_ = new QLabel(this);
  start_->setObjectName(QStringLiteral("Label_Data"));
  start_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  editor_ = new QTextEdit(this);
  editor_->setObjectName(QStringLiteral("DBRichEdit1"));
  editor_->setAcceptRichText(true);

  auto* saveButton = new QPushButton(QStringLiteral("Zapisz"), this);
  saveButton->setObjectName(QStringLiteral("Button_Zapisz"));
  // Neither button becomes the dialog's default, so Enter does not press them.
  saveButton->setAutoDefault(false);
  auto* cancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
  cancelButton->setObjectName(QStringLiteral("Button_Anuluj"));
  cancelButton->setAutoDefault(false);
  connect(saveButton, &QPushButton::clicked, this, [this] {
    // When saving fails the window stays open and the record stays in edit state.
    if (save()) accept();
  });
  connect(cancelButton, &QPushButton::clicked, this, [this] {
    // The edit is given up before the dialog is rejected.
    cancelEdit();
    reject();
  });

  auto* heading = new QHBoxLayout;
  heading->addWidget(controller_);
  heading->addWidget(process_, 1);
  heading->addWidget(start_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(saveButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(heading);
  layout->addWidget(editor_, 1);
  layout->addLayout(buttons);
  resize(560, 360);
}

bool TFrm_Uwagi::prepare() {
  // An inactive or empty table leaves nothing to edit.
  if (!t_.active() || t_.isEmpty()) return false;
  // If the record cannot enter edit state the window is not to be shown.
  if (!shell::storeStep([this] { t_.edit(); })) return false;
  setWindowTitle(QStringLiteral("Uwagi do procesu nr: : ") + t_.text(QStringLiteral("Lp")));
  controller_->setText(t_.text(QStringLiteral("Nazwa_sterownika")));
  process_->setText(t_.text(QStringLiteral("nazwa_procesu")));
  const auto start = t_.asDateTime(QStringLiteral("DataGodzina"));
  // Empty when the process has no start time.
  start_->setText(start ? start->dateTimeText() : QString());
  const QString notes = t_.text(kNotes);
  // Stored text that looks like rich text is loaded as HTML, otherwise as plain text.
  if (Qt::mightBeRichText(notes))
    editor_->setHtml(notes);
  else
    editor_->setPlainText(notes);
  // Loading the notes does not count as a change.
  editor_->document()->setModified(false);
  return true;
}

bool TFrm_Uwagi::save() {
  // Only a record put into edit state by prepare can be saved.
  if (t_.state() != store::Dataset::State::Edit) return false;
  // Plain notes stay plain text in the table; formatting is kept as HTML.
  QTextDocument plain;
  plain.setDefaultFont(editor_->document()->defaultFont());
  plain.setPlainText(editor_->toPlainText());
  // The editor's HTML is compared with the HTML of a plain document holding the same text in the
  // same default font; text typed without any formatting gives identical HTML and is stored as
  // plain text.
  const bool formatted = editor_->toHtml() != plain.toHtml();
  const QString notes = formatted ? editor_->toHtml() : editor_->toPlainText();
  return shell::storeStep([&] {
    // Empty notes are stored as a null value.
    t_.setValue(kNotes, notes.isEmpty() ? QVariant() : QVariant(notes));
    t_.post();
  });
}

void TFrm_Uwagi::cancelEdit() {
  // After a successful post the dataset is no longer in Edit state, so this does nothing.
  if (t_.state() == store::Dataset::State::Edit) t_.cancel();
}

QString TFrm_Uwagi::controllerText() const { return controller_->text(); }
QString TFrm_Uwagi::processText() const { return process_->text(); }
QString TFrm_Uwagi::startText() const { return start_->text(); }

void TFrm_Uwagi::closeEvent(QCloseEvent* e) {
  // Closing the window by its frame gives up the edit too.
  cancelEdit();
  QDialog::closeEvent(e);
}

void TFrm_Uwagi::keyPressEvent(QKeyEvent* e) {
  // Esc gives up the edit before the base class rejects the dialog.
  if (e->key() == Qt::Key_Escape) cancelEdit();
  QDialog::keyPressEvent(e);
}

}  // namespace processes
