// PrefixedExchange (tdz6000 framing) against a controller played by the
// fuzzer: any request, attempts and time-out, answer buffers of any size.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "fuzz/support/answers.h"
#include "fuzz/support/linkscope.h"
#include "link/exchanges.h"
#include "link/frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  // With prefixedAnswers a well-formed reply echoes the request's first three bytes, then a
  // two-byte total and up to 300 data bytes before its CRC.
  fuzzing::LinkScope scope(fdp, fuzzing::prefixedAnswers());
  const int exchanges = fdp.ConsumeIntegralInRange<int>(1, 3);
  for (int i = 0; i < exchanges; ++i) {
    kwzlink::PrefixedFrame frame;
    frame.address = fdp.ConsumeIntegral<std::uint8_t>();
    frame.function = fdp.ConsumeIntegral<std::uint8_t>();
    frame.subCode = fdp.ConsumeIntegral<std::uint8_t>();
    // Up to 64 bytes, fewer when the input runs out.
    frame.data = QByteArray::fromStdString(fdp.ConsumeRandomLengthString(64));
    // Zero attempts and a zero time-out are in range, so the exchange meets them as well.
    const int attempts = fdp.ConsumeIntegralInRange<int>(0, 4);
    const int timeoutMs = fdp.ConsumeIntegralInRange<int>(0, 3000);
    // From 0 to 400 bytes: some buffers are shorter than a full reply, others hold it whole.
    std::vector<std::uint8_t> answer(fdp.ConsumeIntegralInRange<std::size_t>(0, 400));
    kwzlink::PrefixedExchange(scope.port(), frame.bytesWithoutCrc(), attempts, timeoutMs, answer);
  }
  return 0;
}
