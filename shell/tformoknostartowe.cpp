/*
 * Builds the start window: a frameless dark-blue splash with the product name in large bold type,
 * a description line and the version taken from kVersion. Its size is fixed first and only then is
 * it centred, because centring moves the frame's centre and a later resize would shift it off the
 * middle.
 */
#include "shell/tformoknostartowe.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace shell {

TFormOknoStartowe::TFormOknoStartowe(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormOknoStartowe"));
  // The wait cursor shows over the window while the program is still starting.
  setCursor(Qt::WaitCursor);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0, 60, 120));
  p.setColor(QPalette::WindowText, Qt::white);
  setPalette(p);

  auto* product = new QLabel(QStringLiteral("KWZ"), this);
  product->setObjectName(QStringLiteral("L_produkt"));
  QFont big = product->font();
  big.setPointSize(36);
  big.setBold(true);
  product->setFont(big);
  product->setAlignment(Qt::AlignCenter);

  auto* description = new QLabel(QStringLiteral("Nadzór komór obróbki termicznej"), this);
  description->setAlignment(Qt::AlignCenter);

  auto* version = new QLabel(QStringLiteral(" Wersja %1 ").arg(QString::fromLatin1(kVersion)), this);
  version->setObjectName(QStringLiteral("L_wersja"));
  version->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 30, 40, 30);
  layout->addWidget(product);
  layout->addWidget(description);
  layout->addSpacing(10);
  layout->addWidget(version);
  // Uses the layout's preferred size, but never less than 360×180; for example, a hint of 300×150
  // becomes 360×180.
  setFixedSize(sizeHint().expandedTo(QSize(360, 180)));
  centre();
}

void TFormOknoStartowe::centre() {
  // Before it is shown the widget may have no screen yet, so the primary screen is used; with no
  // screen at all the window stays where it is.
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  QRect r = frameGeometry();
  r.moveCenter(s->availableGeometry().center());
  move(r.topLeft());
}

}  // namespace shell
