/*
 * Keeps the memory image together with one owner per ring word: the serial of the sample whose
 * last word it holds, or -1. Any write, poke or erase over an owned word reports that serial
 * through onLost before the word changes. This is how a recording learns which of its samples are
 * gone.
 */
#include "sim/ringmemory.h"

#include <algorithm>

namespace sim {

using namespace ring;

RingMemory::RingMemory() : image_(kImageBytes, '\0'), owners_(kWordCount, -1) {}

QByteArray RingMemory::read(int offset, int count) const {
  QByteArray out(count, '\0');
  for (int i = 0; i < count; ++i) {
    const int at = offset + i;
    if (at >= 0 && at < kImageBytes) out[i] = image_[at];
  }
  return out;
}

void RingMemory::poke(int offset, const QByteArray& bytes) {
  for (int i = 0; i < bytes.size(); ++i) {
    const int at = offset + i;
    if (at < 0 || at >= kImageBytes) continue;
    image_[at] = bytes[i];
    if (at >= kRingFirstByte) {
      // Bytes 0..8191 lie before the ring and have no owners. Poking any one byte of a ring word
      // drops that word's owner.
      int& owner = owners_[at / kWordBytes - kFirstWord];
      if (owner >= 0 && onLost) onLost(owner);
      owner = -1;
    }
  }
}

void RingMemory::setImage(const QByteArray& image) { poke(0, image.left(kImageBytes)); }

void RingMemory::clear() {
  poke(kRingFirstByte, QByteArray(kImageBytes - kRingFirstByte, '\0'));
  // The write position is set after the erase, which itself went through poke and so reported
  // every owned word.
  writePos_ = kRingFirstByte;
}

void RingMemory::forgetOwners() { std::fill(owners_.begin(), owners_.end(), -1); }

int RingMemory::writeWord() const {
  // A position the firmware cannot have (never written, or set from outside
  // to something off the ring or off a word) starts at the first word.
  if (writePos_ < kRingFirstByte || writePos_ >= kImageBytes || writePos_ % kWordBytes != 0) return kFirstWord;
  return writePos_ / kWordBytes;
}

void RingMemory::putWord(int word, const char* bytes, int owner) {
  int& held = owners_[word - kFirstWord];
  // Rewriting a word with its own owner does not report that owner as lost.
  if (held >= 0 && held != owner && onLost) onLost(held);
  held = owner;
  for (int i = 0; i < kWordBytes; ++i) image_[word * kWordBytes + i] = bytes[i];
}

void RingMemory::write(const QByteArray& words, int owner) {
  int word = writeWord();
  const int count = static_cast<int>(words.size()) / kWordBytes;
  auto next = [](int w) { return w + 1 == kEndWord ? kFirstWord : w + 1; };
  for (int i = 0; i < count; ++i) {
    // Only the record's last word carries the owner. A 10-word header-and-sample record marks its
    // sample lost once the 10th word is overwritten.
    putWord(word, words.constData() + i * kWordBytes, i == count - 1 ? owner : -1);
    word = next(word);
  }
  // The position wraps in words. For example, two words written at word 8190 fill 8190 and 8191,
  // and the write position becomes 2048 * 4 = 8192.
  writePos_ = word * kWordBytes;
  static const char kEmpty[kWordBytes] = {};
  // The erase goes through putWord, so samples held by the four erased words are reported lost as
  // well.
  for (int i = 0, w = word; i < kEraseAhead; ++i, w = next(w)) putWord(w, kEmpty, -1);
}

}  // namespace sim
