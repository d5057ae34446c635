/*
 * Tests for the list-choice dialog. For each mode given to its constructor, they check the title,
 * how many tool buttons are visible and the width. They also check that each button reports its
 * page through choice() and accepts the dialog, and that Escape hides it with choice() left at -1.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

#include "shell/tfrm_lista_nazw_wybor.h"

namespace {

using shell::TFrm_Lista_Nazw_wybor;

TEST(NameChooser, TheRegistersButtonOnlyInTheUserDefinedMode) {
  struct Case {
    int idMode;
    int buttons;
    int width;
  };
  // Only mode 2 shows a third button, and it widens the window from 226 to 336.
  for (const Case& c : {Case{0, 2, 226}, Case{1, 2, 226}, Case{2, 3, 336}}) {
    TFrm_Lista_Nazw_wybor d(c.idMode);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Wybierz listę: ..."));
    int shown = 0;
    for (auto* b : d.findChildren<QToolButton*>())
      if (!b->isHidden()) ++shown;
    EXPECT_EQ(shown, c.buttons) << c.idMode;
    EXPECT_EQ(d.width(), c.width) << c.idMode;
  }
}

TEST(NameChooser, EachButtonGivesItsPageAndEscapeGivesNone) {
  for (int page = 0; page < 3; ++page) {
    TFrm_Lista_Nazw_wybor d(2);
    d.findChild<QToolButton*>(QStringLiteral("SpeedButton%1").arg(page + 1))->click();
    EXPECT_EQ(d.choice(), page);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  TFrm_Lista_Nazw_wybor d(2);
  d.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&d, &esc);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.choice(), -1);
}

}  // namespace
