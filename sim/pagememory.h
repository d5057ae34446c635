#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

#include "sim/pageformat.h"

// The older model's registration memory: 4096 pages of 264 bytes and the two
// page pointers its state reports. The write position is the page being
// filled (the last page written), the read position the last page the PC
// took. A page the PC has taken while it was being filled is closed: the
// next record opens a new page, so nothing written after the take is
// skipped by the next download.
namespace sim {

class PageMemory {
 public:
  PageMemory();

  QByteArray page(int number) const;  // empty for a number outside 0..4095
  void setPage(int number, const QByteArray& bytes);

  int writePage() const { return write_; }
  int readPage() const { return read_; }
  void setWritePage(int page);
  void setReadPage(int page);  // the PC took pages up to this one

  // Bytes left on the page being filled; 0 when none is open.
  int room() const { return open_ ? pages::kPageBytes - fill_ : 0; }
  // Opens the page after the write position with this header. Overtaking
  // the read position pushes it on: the oldest unread page is lost.
  void open(const QByteArray& header);
  // Appends a record to the open page; `owner` >= 0 marks it as holding that sample.
  void append(const QByteArray& record, int owner = -1);
  void forgetOwners();
  std::function<void(int owner)> onLost;

 private:
  void loseOwners(int page);

  std::vector<QByteArray> pages_;
  std::vector<std::vector<int>> owners_;
  int write_ = 0;
  int read_ = 0;
  bool open_ = false;
  int fill_ = 0;
};

}  // namespace sim
