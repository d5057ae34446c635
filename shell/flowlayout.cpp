/*
 * Implements a wrapping QLayout: ordinary items live in items_ and the optional right-hand item in
 * right_, which count(), itemAt() and takeAt() expose as the index just past the last ordinary
 * item. heightForWidth() and setGeometry() both go through arrange(), so the measured height comes
 * from the same walk that places the items.
 */
#include "shell/flowlayout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

namespace shell {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}

// takeAt(0) removes items from the front until it returns null, and it also hands over the right
// item once the list is empty.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

void FlowLayout::addRightWidget(QWidget* widget) {
  addChildWidget(widget);
  // Only the layout item of an earlier right widget is deleted, not the widget itself.
  delete right_;
  right_ = new QWidgetItem(widget);
  invalidate();
}

int FlowLayout::count() const { return static_cast<int>(items_.size()) + (right_ ? 1 : 0); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  if (index >= 0 && index < items_.size()) return items_.at(index);
  return index == items_.size() ? right_ : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index >= 0 && index < items_.size()) return items_.takeAt(index);
  if (index == items_.size() && right_) return std::exchange(right_, nullptr);
  return nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item: every item on a row of its own.
  QSize size;
  for (int i = 0; i < count(); ++i) size = size.expandedTo(itemAt(i)->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // Everything on one row.
  int width = 0, height = 0;
  for (int i = 0; i < count(); ++i) {
    const QSize s = itemAt(i)->sizeHint();
    width += s.width() + (i > 0 ? spacing_ : 0);
    height = std::max(height, s.height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), rowHeight = 0;
  // The items of the row being filled, placed once the row is complete so
  // that each is centred on the row's height.
  QList<std::pair<QLayoutItem*, QPoint>> row;
  const auto finishRow = [&] {
    if (apply)
      for (const auto& [item, at] : row) {
        const QSize s = item->sizeHint();
        // Centred vertically on the row: an item 20 high in a row 30 high goes 5 pixels down.
        item->setGeometry(QRect(QPoint(at.x(), at.y() + (rowHeight - s.height()) / 2), s));
      }
    row.clear();
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize s = item->sizeHint();
    // A row is broken only when it already holds an item, so an item wider than the area gets a
    // row of its own rather than an empty row before it.
    if (!row.isEmpty() && x + s.width() > area.right() + 1) {
      finishRow();
      x = area.x();
      y += rowHeight + spacing_;
      rowHeight = 0;
    }
    row.append({item, QPoint(x, y)});
    x += s.width() + spacing_;
    rowHeight = std::max(rowHeight, s.height());
  }
  if (right_ && !right_->isEmpty()) {
    const QSize s = right_->sizeHint();
    // When the right item does not fit after the row's items, it takes a row of its own; x needs
    // no reset because its position comes from the right edge.
    if (!row.isEmpty() && x + s.width() > area.right() + 1) {
      finishRow();
      y += rowHeight + spacing_;
      rowHeight = 0;
    }
    // Aligned to the right edge but never left of the area's start: with the area spanning x 0 to
    // 99 and an item 30 wide, it lands at x 70.
    row.append({right_, QPoint(std::max(area.x(), area.right() + 1 - s.width()), y)});
    rowHeight = std::max(rowHeight, s.height());
  }
  finishRow();
  const QMargins m = contentsMargins();
  // The height is measured from the rect's top, so the top margin is counted through y, and the
  // bottom margin is added here.
  return y + rowHeight - rect.y() + m.bottom();
}

}  // namespace shell
