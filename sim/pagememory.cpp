/*
 * Keeps the 4096 pages as byte arrays filled with 0xFF, and for each page the owner ids of the
 * samples appended to it. When a page is overwritten, by setPage or by open reusing it, its owners
 * are reported through onLost and then cleared. Records are appended only after open(). The page
 * stays open until setPage replaces it, the write pointer moves, or the read pointer reaches it.
 */
#include "sim/pagememory.h"

namespace sim {

using namespace pages;

PageMemory::PageMemory() : pages_(kPageCount, QByteArray(kPageBytes, '\xFF')), owners_(kPageCount) {}

QByteArray PageMemory::page(int number) const {
  if (number < 0 || number >= kPageCount) return {};
  return pages_[number];
}

void PageMemory::loseOwners(int page) {
  for (int owner : owners_[page])
    if (onLost) onLost(owner);
  owners_[page].clear();
}

void PageMemory::setPage(int number, const QByteArray& bytes) {
  if (number < 0 || number >= kPageCount) return;
  loseOwners(number);
  QByteArray p = bytes.left(kPageBytes);
  // Shorter input is padded with 0xFF; longer input is cut to 264 bytes.
  p.append(QByteArray(kPageBytes - p.size(), '\xFF'));
  pages_[number] = p;
  if (number == write_) open_ = false;
}

void PageMemory::setWritePage(int page) {
  if (page == write_) return;
  write_ = page;
  open_ = false;
}

void PageMemory::setReadPage(int page) {
  read_ = page;
  if (page == write_) open_ = false;
}

void PageMemory::open(const QByteArray& header) {
  const int next = (write_ + 1) % kPageCount;
  // When the ring wraps onto the read position, the read position moves on by one: with write at
  // 4095 and read at 0, page 0 opens and read becomes 1.
  if (next == read_) read_ = (read_ + 1) % kPageCount;
  write_ = next;
  loseOwners(next);
  pages_[next] = QByteArray(kPageBytes, '\xFF');
  pages_[next].replace(0, header.size(), header);
  fill_ = static_cast<int>(header.size());
  open_ = true;
}

void PageMemory::append(const QByteArray& record, int owner) {
  // A record arriving with no open page, or one that does not fit, is dropped without notice;
  // callers can check room() first.
  if (!open_ || fill_ + record.size() > kPageBytes) return;
  pages_[write_].replace(fill_, record.size(), record);
  fill_ += static_cast<int>(record.size());
  if (owner >= 0) owners_[write_].push_back(owner);
}

void PageMemory::forgetOwners() {
  for (auto& o : owners_) o.clear();
}

}  // namespace sim
