// The page import of the older model. Input: one byte of options, then the
// pages of one download, 264 bytes each (the last one padded with zeros),
// imported one after another into the same store with the same state, as
// the download hands them over.
#include <QByteArray>
#include <cstdint>
#include <map>  // memorysink.h uses it

#include "fuzz/support/quiet.h"
#include "store/registration/pageimport.h"
#include "tests/registration/memorysink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  if (size < 1) return 0;
  const std::uint8_t options = data[0];
  registration::PageContext ctx;
  ctx.controller = 1 + (options >> 6);
  ctx.thawingMode = options & 1;
  const auto rule = (options & 2) ? registration::DuplicateRule::MatchByStoredProcesses
                                  : registration::DuplicateRule::MatchByLastProcess;
  testing_support::MemorySink sink;
  registration::ImportState state;
  constexpr std::size_t kMaxPages = 32;
  for (std::size_t at = 1, n = 0; at < size && n < kMaxPages; at += registration::page::kSize, ++n) {
    QByteArray page(reinterpret_cast<const char*>(data + at),
                    static_cast<qsizetype>(std::min<std::size_t>(registration::page::kSize, size - at)));
    page.append(QByteArray(registration::page::kSize - page.size(), '\0'));
    registration::importPage(sink, page, rule, ctx, state);
    // A page read twice (the controller still filling it) goes in again.
    if (options & 4) registration::importPage(sink, page, rule, ctx, state);
  }
  return 0;
}
