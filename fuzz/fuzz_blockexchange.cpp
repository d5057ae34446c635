// BlockExchange against a controller played by the fuzzer, on the primary
// port or the alternative one: every function, any length, answer buffers of
// any size (the shared buffer's among them).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "fuzz/support/answers.h"
#include "fuzz/support/linkscope.h"
#include "link/exchanges.h"
#include "link/frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  fuzzing::LinkScope scope(fdp, fuzzing::blockAnswers());
  // What the write functions send: the start of the shared buffer.
  const auto sent = fdp.ConsumeBytes<std::uint8_t>(fdp.ConsumeIntegralInRange<std::size_t>(0, 200));
  std::copy(sent.begin(), sent.end(), scope.link.SharedBuffer.begin());
  const int exchanges = fdp.ConsumeIntegralInRange<int>(1, 4);
  for (int i = 0; i < exchanges; ++i) {
    using namespace kwzlink::blockfn;
    const int address = fdp.ConsumeIntegralInRange<int>(0, 255);
    const int function = fdp.PickValueInArray({ReadRegisters, WriteShort, Write128, Registration, ReadBlock, 0, 0x80});
    const int A = fdp.ConsumeIntegral<std::uint16_t>();
    const int N = fdp.ConsumeIntegralInRange<int>(-2, 5000);
    const std::size_t capacity = fdp.PickValueInArray<std::size_t>(
        {0, 4, 5, 64, 261, 4103, static_cast<std::size_t>(kwzlink::ControllerLink::kSharedBufferSize)});
    std::vector<std::uint8_t> answer(capacity);
    kwzlink::BlockExchange(scope.port(), address, function, A, N, answer);
  }
  return 0;
}
