/*
 * Implements the program's dialogs with Qt message boxes and an input dialog, all kept above other
 * windows and given Polish button texts. Modal boxes go through showBox, which holds an arrow
 * cursor while the box is up and returns the button pressed. notice() always uses a non-modal box,
 * and tell() does too when unattended_ is set; such a box deletes itself when closed and replaces
 * an earlier box showing the same text.
 */
#include "shell/messageboxdialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace shell {

namespace {

// An empty caption becomes "KWZ".
QString captionOr(const QString& caption) { return caption.isEmpty() ? QStringLiteral("KWZ") : caption; }

// The design's texts break lines with "\r\n".
QString shown(const QString& text) { return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// Overrides the cursor with an arrow for as long as the object lives, whatever override cursor was
// set before; the destructor restores the previous one.
class ArrowCursor {
 public:
  ArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~ArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
};

int showBox(QMessageBox::Icon icon, const QString& text, const QString& caption, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton byDefault) {
  ArrowCursor arrow;
  QMessageBox box(icon, captionOr(caption), shown(text), buttons, QApplication::activeWindow());
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } polish[] = {{QMessageBox::Yes, "&Tak"}, {QMessageBox::No, "&Nie"}, {QMessageBox::Cancel, "Anuluj"}};
  // box.button returns null for buttons this box lacks, so those entries are skipped.
  for (const auto& p : polish)
    if (QAbstractButton* b = box.button(p.button)) b->setText(QString::fromUtf8(p.text));
  box.setDefaultButton(byDefault);
  // exec() returns the StandardButton that was pressed, which the ask methods compare against.
  return box.exec();
}

}  // namespace

void MessageBoxDialogs::tell(int icon, const QString& text, const QString& caption) {
  const auto i = static_cast<QMessageBox::Icon>(icon);
  if (!unattended_) {
    showBox(i, text, caption, QMessageBox::Ok, QMessageBox::Ok);
    return;
  }
  showWithoutWaiting(icon, text, caption);
}

void MessageBoxDialogs::showWithoutWaiting(int icon, const QString& text, const QString& caption) {
  static const char* const kNoticeText = "kwzNoticeText";
  // An earlier box with the same text is closed first, so repeated notices do not pile up; the
  // text is kept in a dynamic property for this match.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* earlier = qobject_cast<QMessageBox*>(w); earlier && earlier->property(kNoticeText).toString() == text)
      earlier->close();
  auto* box = new QMessageBox(static_cast<QMessageBox::Icon>(icon), captionOr(caption), shown(text), QMessageBox::Ok);
  box->setProperty(kNoticeText, text);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  // Nothing keeps a pointer to the box, so it deletes itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The run still ends with the main window, whatever boxes are left up.
  box->setAttribute(Qt::WA_QuitOnClose, false);
  box->setModal(false);
  box->show();
}

void MessageBoxDialogs::notice(Kind kind, const QString& text, const QString& caption) {
  // Error maps to Critical and Warning to Warning; any other kind is shown as Information.
  const QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                                 : kind == Kind::Warning ? QMessageBox::Warning
                                                         : QMessageBox::Information;
  showWithoutWaiting(icon, text, caption);
}

void MessageBoxDialogs::information(const QString& text, const QString& caption) {
  tell(QMessageBox::Information, text, caption);
}

void MessageBoxDialogs::warning(const QString& text, const QString& caption) {
  tell(QMessageBox::Warning, text, caption);
}

void MessageBoxDialogs::error(const QString& text, const QString& caption) {
  tell(QMessageBox::Critical, text, caption);
}

bool MessageBoxDialogs::askYesNo(const QString& text, const QString& caption) {
  return showBox(QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

bool MessageBoxDialogs::askYesNoDefaultNo(const QString& text, const QString& caption) {
  return showBox(QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
}

Dialogs::Answer MessageBoxDialogs::askYesNoCancel(const QString& text, const QString& caption) {
  switch (showBox(QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    // Any result other than Yes or No counts as Cancel.
    default:
      return Answer::Cancel;
  }
}

std::optional<QString> MessageBoxDialogs::askText(const QString& prompt, const QString& caption, bool secret) {
  ArrowCursor arrow;
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setWindowTitle(captionOr(caption));
  dialog.setLabelText(shown(prompt));
  dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Anuluj"));
  // A cancelled dialog gives no value, while an accepted empty entry gives an empty string, so
  // callers can tell the two apart.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

}  // namespace shell
