#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

#include "sim/ringformat.h"

// The 32 768-byte registration memory of a protocol 0/1 controller and the
// way its firmware writes the ring in it: word after word from the write
// position, wrapping from the last word to the first, and erasing the four
// words after the last one written, so that a reader can always tell where
// the newest data ends even in a full ring.
namespace sim {

class RingMemory {
 public:
  static constexpr int kEraseAhead = 4;  // words

  RingMemory();

  const QByteArray& image() const { return image_; }
  // Bytes outside the image read as 0.
  QByteArray read(int offset, int count) const;
  // Bytes written from outside (a test, the PC): what they cover no longer
  // holds the samples it held.
  void poke(int offset, const QByteArray& bytes);
  void setImage(const QByteArray& image);
  // Erases the ring and puts the write position at its first word.
  void clear();

  // Byte offset of the next word to write; 0 until the first write or clear.
  int writePos() const { return writePos_; }
  void setWritePos(int pos) { writePos_ = pos; }
  // Word index (2048..8191) the next word goes to, and the 4096-byte
  // download block (0..5) a word lies in.
  int writeWord() const;
  static int blockOf(int word) { return (word * ring::kWordBytes - ring::kRingFirstByte) / ring::kBlockBytes; }

  // Writes whole words at the write position and erases the words after
  // them. `owner` >= 0 marks the last word as the one holding that sample.
  void write(const QByteArray& words, int owner = -1);
  void forgetOwners();
  // Called with the owner of every owned word that is overwritten or erased.
  std::function<void(int owner)> onLost;

 private:
  void putWord(int word, const char* bytes, int owner);

  QByteArray image_;
  int writePos_ = 0;
  std::vector<int> owners_;  // per ring word, -1 when none
};

}  // namespace sim
