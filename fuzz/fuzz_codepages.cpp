// The two code pages: CP1250 gives back every byte string it decoded, the
// encoder takes any text, Mazovia decodes every byte to one character.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "common/cp1250.h"
#include "fuzz/support/quiet.h"
#include "store/external/mazovia.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = cp1250::decode(bytes);
  bool ok = false;
  if (text.size() != bytes.size() || cp1250::encode(text, &ok) != bytes || !ok) __builtin_trap();
  if (mazovia::decode(bytes).size() != bytes.size()) __builtin_trap();

  // The same bytes as UTF-16: any text at all, unpaired surrogates too.
  const QString any(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
  const QByteArray encoded = cp1250::encode(any, &ok);
  if (encoded.size() != any.size() || ok != cp1250::canEncode(any)) __builtin_trap();
  if (ok && cp1250::decode(encoded) != any) __builtin_trap();
  return 0;
}
