#pragma once

#include <QPainter>

class QPagedPaintDevice;

namespace reports {

// A painter on a paged device (a printer or a PDF file) that keeps what the
// device answered. A printer can refuse the next page (gone offline, out of
// paper) and its spooler the finished job; a printout that went on past
// either would tell the user of a job that never came out whole.
class PagedPainter {
 public:
  explicit PagedPainter(QPagedPaintDevice& device) : device_(device) {}
  ~PagedPainter();
  PagedPainter(const PagedPainter&) = delete;
  PagedPainter& operator=(const PagedPainter&) = delete;

  // False when nothing can be painted on the device.
  bool begin();
  QPainter& painter() { return painter_; }
  // Starts the next page: false when the device refused it, and from then
  // on, so that the printout stops drawing.
  bool newPage();
  // Ends the painting: true only when every page asked for was started and
  // the device took the finished document.
  bool finish();

 private:
  QPagedPaintDevice& device_;
  QPainter painter_;
  bool refused_ = false;
};

}  // namespace reports
