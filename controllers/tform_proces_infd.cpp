/*
 * Shows a small progress dialog that the code holding it drives only by posted messages.
 * ShowProgressWindow builds and shows it. The holder posts msg::Progress to move the gauge,
 * replace the description or close it. The cancel button posts msg::ProgressCancel to the notify
 * object instead of closing anything. closeEvent refuses every close until a 0/0 message sets
 * closing_; the window then closes and schedules its own deletion.
 */
#include "controllers/tform_proces_infd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "common/messages.h"
#include "common/postedmessage.h"

namespace controllers {

// When min is not below max there is no gauge. The bar is hidden and gets the range min..min+1 so
// that range stays valid. For example, ShowProgressWindow(0, 0, ...) gives a window with only the
// description and the button.
TForm_Proces_Infd::TForm_Proces_Infd(int min, int max, const QString& caption, const QString& buttonCaption,
                                     const QString& description, QObject* notifyWindow, bool stayOnTop)
    : QWidget(nullptr, Qt::Dialog | (stayOnTop ? Qt::WindowStaysOnTopHint : Qt::WindowFlags())),
      gauge_(new QProgressBar(this)),
      description_(new QLabel(description, this)),
      button_(new QPushButton(buttonCaption.isNull() ? QStringLiteral("Anuluj") : buttonCaption, this)),
      notify_(notifyWindow) {
  setObjectName(QStringLiteral("Form_Proces_Infd"));
  // Closing never deletes the window. Deletion comes only from the deleteLater after a 0/0
  // message.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(caption.isNull() ? QStringLiteral("Stan wykonywanej czynności") : caption);
  gauge_->setObjectName(QStringLiteral("Gauge1"));
  description_->setObjectName(QStringLiteral("Label_Opis"));
  button_->setObjectName(QStringLiteral("Button_Anuluj"));
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignCenter);
  const bool withGauge = min < max;
  gauge_->setRange(min, withGauge ? max : min + 1);
  gauge_->setValue(min);
  gauge_->setTextVisible(false);
  gauge_->setVisible(withGauge);
  // With a gauge the description sits above it in a small font; alone it
  // takes the middle of the window in a larger one.
  QFont f = description_->font();
  f.setPointSize(withGauge ? 9 : 13);
  description_->setFont(f);
  auto* layout = new QVBoxLayout(this);
  // Without a gauge the stretches above and below centre the description. With a gauge only the
  // stretch below it is used, which pushes the button down.
  if (!withGauge) layout->addStretch();
  layout->addWidget(description_);
  if (withGauge) layout->addWidget(gauge_);
  layout->addStretch();
  layout->addWidget(button_, 0, Qt::AlignHCenter);
  resize(360, 150);
  connect(button_, &QPushButton::clicked, this, &TForm_Proces_Infd::cancelPressed);
  // Centred on the free area of the primary screen. With no screen the window keeps the placement
  // the system gives it.
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TForm_Proces_Infd::cancelPressed() {
  // A second click cannot post a second cancel. The window stays open until its holder posts 0/0.
  button_->setEnabled(false);
  // notify_ is a QPointer, so a notify object that has already been destroyed reaches postMessage
  // as null.
  postMessage(notify_, msg::ProgressCancel, 0, 0);
}

bool TForm_Proces_Infd::event(QEvent* e) {
  if (const PostedMessage* m = PostedMessage::of(e)) {
    if (m->message != msg::Progress) return QWidget::event(e);
    // 0/0 is the close request. closing_ must be set before close() so that closeEvent accepts.
    if (m->wParam == 0 && m->lParam == 0) {
      closing_ = true;
      close();
      deleteLater();
    } else if (m->lParam == 1) {
      // The position is clamped into the gauge's range. With a range of 0..100, a wParam of 250
      // shows 100.
      gauge_->setValue(static_cast<int>(std::clamp<std::int64_t>(m->wParam, gauge_->minimum(), gauge_->maximum())));
    } else if (m->lParam == 2 && m->wParam != 0) {
      // wParam carries the address of the text, which is read here. The sender's buffer must stay
      // valid until this message is handled. An address of 0 leaves the text as it was.
      description_->setText(QString::fromUtf8(reinterpret_cast<const char*>(m->wParam)));
    }
    // Any msg::Progress message is consumed, including one with an lParam this code does not
    // handle.
    return true;
  }
  return QWidget::event(e);
}

void TForm_Proces_Infd::closeEvent(QCloseEvent* e) {
  if (closing_)
    e->accept();
  else
    e->ignore();
}

TForm_Proces_Infd* ShowProgressWindow(int min, int max, const QString& caption, const QString& buttonCaption,
                                      const QString& description, QObject* notifyWindow, bool stayOnTop) {
  auto* w = new TForm_Proces_Infd(min, max, caption, buttonCaption, description, notifyWindow, stayOnTop);
  w->show();
  return w;
}

}  // namespace controllers
