// The ring import over a whole registration image. Input: one byte of
// options, two bytes of the word where the input's words begin, then the
// words, written into the ring from there (wrapping at its end); the rest
// of the image is empty, as in a controller's memory. Seeds stay small.
#include <QByteArray>
#include <cstdint>
#include <map>  // memorysink.h uses it

#include "fuzz/support/quiet.h"
#include "store/registration/ringformat.h"
#include "store/registration/ringimport.h"
#include "tests/registration/memorysink.h"

namespace {

const char* const kTypes[] = {"TYP: pvx372",  "TYP: pvx5300",  "TYP: pvx084r", "TYP: pvx093r",
                              "TYP: pvx258r", "TYP: pv900kor", "TYP: pvx914",  ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  if (size < 3) return 0;
  const std::uint8_t options = data[0];
  const int startWord = ((data[1] << 8) | data[2]) % ring::kRingWords;
  QByteArray image(ring::kImageSize, '\0');
  const std::size_t ringBytes = 4 * static_cast<std::size_t>(ring::kRingWords);
  for (std::size_t i = 3; i < size && i - 3 < ringBytes; ++i) {
    const std::size_t at = (4 * static_cast<std::size_t>(startWord) + (i - 3)) % ringBytes;
    image[static_cast<qsizetype>(4 * ring::kFirstWord + at)] = static_cast<char>(data[i]);
  }

  registration::ImportContext ctx;
  ctx.controller = 1 + (options >> 6);
  ctx.typeText = QString::fromLatin1(kTypes[options & 7]);
  const auto rule = (options & 8) ? registration::DuplicateRule::MatchByStoredProcesses
                                  : registration::DuplicateRule::MatchByLastProcess;
  testing_support::MemorySink sink;
  registration::ImportState state;
  registration::importRing(sink, image, rule, ctx, state);
  // The same memory downloaded again: the duplicate checks against what the
  // first import stored.
  if (options & 0x10) {
    registration::ImportState again;
    registration::importRing(sink, image, rule, ctx, again);
  }
  return 0;
}
