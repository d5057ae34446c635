/*
 * Offers three large tool buttons, each standing for a page index from 0 to 2. The third button is
 * visible only in identification mode 2, and the dialog's fixed width follows that. A click stores
 * the button's index and accepts. ask reads the stored choice after exec and turns the untouched
 * -1 into nothing.
 */
#include "shell/tfrm_lista_nazw_wybor.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace shell {

namespace {

// The narrow and wide widths leave room for two or three 106-pixel buttons with the 4-pixel
// margins and spacing.
constexpr int kNarrowWidth = 226;
constexpr int kWideWidth = 336;
constexpr int kHeight = 150;
constexpr int kUserDefinedIdMode = 2;

}  // namespace

TFrm_Lista_Nazw_wybor::TFrm_Lista_Nazw_wybor(int idMode, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Frm_Lista_Nazw_wybor"));
  setWindowTitle(QStringLiteral("Wybierz listę: ..."));
  const bool registers = idMode == kUserDefinedIdMode;
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  struct Button {
    const char* name;
    QString text;
    QStyle::StandardPixmap picture;
  };
  const Button buttons[] = {
      {"SpeedButton1", QStringLiteral("Nazwy procesów\noraz ID wyrobów"), QStyle::SP_FileDialogDetailedView},
      {"SpeedButton2", QStringLiteral("Nazwy procesów\noraz numery\nprogramów"), QStyle::SP_FileDialogListView},
      {"SpeedButton3", QStringLiteral("Dodatkowe\nkartoteki"), QStyle::SP_FileDialogContentsView},
  };
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(buttons[i].name));
    b->setText(buttons[i].text);
    // The tooltip is the caption on one line, for example "Nazwy procesów\noraz ID wyrobów"
    // becomes "Nazwy procesów oraz ID wyrobów".
    b->setToolTip(QString(buttons[i].text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    b->setIcon(style()->standardIcon(buttons[i].picture));
    b->setIconSize(QSize(40, 40));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // 8 pixels less than the dialog (150 - 8 = 142) leave room for the top and bottom margins.
    b->setFixedSize(106, kHeight - 8);
    b->setVisible(i < 2 || registers);
    // i is captured by value, so each button reports its own index.
    connect(b, &QToolButton::clicked, this, [this, i] { choose(i); });
    layout->addWidget(b);
  }
  setFixedSize(registers ? kWideWidth : kNarrowWidth, kHeight);
}

void TFrm_Lista_Nazw_wybor::choose(int page) {
  choice_ = page;
  accept();
}

std::optional<int> TFrm_Lista_Nazw_wybor::ask(int idMode, QWidget* owner) {
  TFrm_Lista_Nazw_wybor dialog(idMode, owner);
  dialog.exec();  // Escape rejects: no choice
  // Only choose changes choice_, so a close by Escape or by the frame leaves it at -1.
  if (dialog.choice() < 0) return std::nullopt;
  return dialog.choice();
}

}  // namespace shell
