/*
 * Wraps a QPainter on a paged device and remembers a refused page, so finish fails when any page
 * or the final end failed.
 */
#include "reports/pagedpainter.h"

#include <QPagedPaintDevice>

namespace reports {

PagedPainter::~PagedPainter() {
  if (painter_.isActive()) painter_.end();
}

bool PagedPainter::begin() { return painter_.begin(&device_); }

bool PagedPainter::newPage() {
  if (!refused_ && !device_.newPage()) refused_ = true;
  return !refused_;
}

bool PagedPainter::finish() {
  const bool ended = painter_.isActive() && painter_.end();
  return ended && !refused_;
}

}  // namespace reports
