/*
 * Paints a status bar panel as a progress bar. setPercent clamps the value and schedules a
 * repaint, and paintEvent fills the matching share of the panel.
 */
#include "programs/progresspanel.h"

#include <QPainter>
#include <algorithm>

namespace programs {

namespace {
constexpr int kWidth = 100;
const QColor kLime(0x00, 0xFF, 0x00);
}  // namespace

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent) { setFixedWidth(kWidth); }

void ProgressPanel::setPercent(int percent) {
  // Out-of-range values are clamped, e.g. 130 shows as 100. An unchanged value skips the repaint.
  percent = std::clamp(percent, 0, 100);
  if (percent == percent_) return;
  percent_ = percent;
  update();
}

QSize ProgressPanel::sizeHint() const { return {kWidth, fontMetrics().height() + 4}; }

void ProgressPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect all = rect().adjusted(1, 1, -1, -1);
  p.fillRect(all, palette().button());
  QRect done = all;
  // Integer arithmetic: an inner width of 98 at 50% gives 49 pixels.
  done.setWidth(all.width() * percent_ / 100);
  // At 0 no lime is drawn at all.
  if (percent_ > 0) p.fillRect(done, kLime);
  // A status bar panel's sunken edge, so the part still to come shows too.
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace programs
