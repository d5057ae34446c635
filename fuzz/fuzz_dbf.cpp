// The dBase reader (shapelib under our header checks) over any file.
#include <QByteArray>
#include <cstdint>

#include "fuzz/support/quiet.h"
#include "fuzz/support/tablefile.h"
#include "fuzz/support/tablewalk.h"

// Runs the dBase reader over a table file built from the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  if (size < 1) return 0;
  // The first byte holds only options and the table file is the bytes after it, so a one-byte
  // input gives an empty byte string.
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  // Only the low bit of the first byte counts: odd reads the texts as Mazovia, even as
  // ExternalCoding::None.
  fuzzing::walkTable(fuzzing::writeTableFile(bytes, QStringLiteral("wyroby.dbf")),
                     data[0] & 1 ? ExternalCoding::Mazovia : ExternalCoding::None);
  return 0;
}
