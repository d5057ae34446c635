// MemoryExchange against a controller played by the fuzzer: any command,
// address and length, buffers of any size, answers good, damaged, late or
// missing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "fuzz/support/answers.h"
#include "fuzz/support/linkscope.h"
#include "link/exchanges.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  fuzzing::LinkScope scope(fdp, fuzzing::memoryAnswers());
  const int exchanges = fdp.ConsumeIntegralInRange<int>(1, 4);
  for (int i = 0; i < exchanges; ++i) {
    const int address = fdp.ConsumeIntegralInRange<int>(0, 255);
    const int command = fdp.PickValueInArray({10, 11, 12, 13, 14, 15, 16, 0, 255});
    const int A = fdp.ConsumeIntegral<std::uint16_t>();
    const int N = fdp.ConsumeIntegralInRange<int>(-2, 600);
    // The data written: its first bytes from the input, the rest zeros.
    std::vector<std::uint8_t> out(fdp.ConsumeIntegralInRange<std::size_t>(0, 600));
    std::vector<std::uint8_t> answer(fdp.ConsumeIntegralInRange<std::size_t>(0, 600));
    const auto given = fdp.ConsumeBytes<std::uint8_t>(std::min<std::size_t>(out.size(), 32));
    std::copy(given.begin(), given.end(), out.begin());
    kwzlink::MemoryExchange(scope.port(), address, command, A, N, out, answer);
  }
  return 0;
}
