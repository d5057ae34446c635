// ReadConditions against a controller played by the fuzzer: whatever the
// two blocks bring, the condition set is taken whole or not at all, and
// relay words never carry more than 24 bits.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/answers.h"
#include "fuzz/support/linkscope.h"
#include "link/conditiontransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  fuzzing::LinkScope scope(fdp, fuzzing::blockAnswers());
  scope.link.protocol = 1;
  kwzlink::ProgramTransferBuffer buffer;
  buffer.relayWords.fill(-1);
  const kwzlink::ResultCode result = kwzlink::ReadConditions(scope.port(), 1, 9600, buffer);
  for (const std::int32_t w : buffer.relayWords) {
    const bool untouched = w == -1;
    if (result == kwzlink::rc::Ok ? (w & ~0xFFFFFF) != 0 : !untouched) __builtin_trap();
  }
  // The decoders alone, on blocks of any length.
  const auto rest = fdp.ConsumeRemainingBytes<std::uint8_t>();
  const auto words = kwzlink::decodeRelayBlock(rest);
  for (const std::int32_t w : words)
    if ((w & ~0xFFFFFF) != 0) __builtin_trap();
  (void)kwzlink::decodeEndConditionBlock(rest);
  return 0;
}
