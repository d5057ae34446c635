// The current-state transaction (ReadCurrentState) against a controller
// played by the fuzzer: the type and protocol pick the framing of the
// answers, whose blocks then go through the state and clock decoders.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/answers.h"
#include "fuzz/support/linkscope.h"
#include "fuzz/support/typetexts.h"
#include "link/controllertypes.h"
#include "link/transactions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider fdp(data, size);
  const QString typeText = fuzzing::pickTypeText(fdp);
  const int protocol = fdp.ConsumeIntegralInRange<int>(0, 1);
  const auto plan = typeText == kwzlink::kTdzTypeText ? fuzzing::prefixedAnswers()
                    : protocol == 0                   ? fuzzing::memoryAnswers()
                                                      : fuzzing::blockAnswers();
  fuzzing::LinkScope scope(fdp, plan);
  scope.link.TypeText = typeText;
  scope.link.protocol = protocol;
  const int address = fdp.ConsumeIntegralInRange<int>(0, 255);
  const int speed = fdp.PickValueInArray({9600, 19200, 38400, 4800});
  kwzlink::CurrentStateRecord record;
  kwzlink::ReadCurrentState(scope.port(), address, speed, record);
  return 0;
}
