/*
 * Builds the buttons and the arrow column that the management window's pages share. arrowColumn
 * restyles buttons the caller has already created.
 */
#include "programs/pagecontrols.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace programs {

namespace {
constexpr int kArrowWidth = 44;
constexpr double kArrowScale = 1.4;
}  // namespace

QPushButton* pageButton(const QString& text, const QString& name, QWidget* parent, const QString& hint) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Not auto-default, so pressing Enter in a page's field does not trigger it.
  b->setAutoDefault(false);
  if (!hint.isEmpty()) {
    b->setToolTip(hint);
    b->setAccessibleName(hint);
  }
  return b;
}

QVBoxLayout* arrowColumn(std::initializer_list<QPushButton*> arrows) {
  auto* column = new QVBoxLayout;
  // Stretches above and below keep the arrows vertically centred.
  column->addStretch();
  for (QPushButton* b : arrows) {
    QFont f = b->font();
    // Scales each button's own font, e.g. 9 pt becomes 12.6 pt, then makes it bold.
    f.setPointSizeF(f.pointSizeF() * kArrowScale);
    f.setBold(true);
    b->setFont(f);
    b->setFixedWidth(kArrowWidth);
    column->addWidget(b);
  }
  column->addStretch();
  return column;
}

}  // namespace programs
