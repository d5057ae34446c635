// The decoders of a controller's current state and clock, over any block:
// every type of the table (and none), each protocol's clock layout, the
// tumbler's and the tdz6000's own blocks, and the identification text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "fuzz/support/quiet.h"
#include "link/controllertypes.h"
#include "link/statedecode.h"

using namespace kwzlink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  FuzzedDataProvider fdp(data, size);
  const auto table = ControllerTypeTable();
  const int typePick = fdp.ConsumeIntegralInRange<int>(-1, static_cast<int>(table.size()) - 1);
  const ControllerType* type = typePick < 0 ? nullptr : &table[static_cast<std::size_t>(typePick)];
  const QString typeText = type ? IdentifiedTypeText(*type) : QStringLiteral("TYP: nieznany");
  const bool thawing = fdp.ConsumeBool();
  const std::vector<std::uint8_t> block = fdp.ConsumeRemainingBytes<std::uint8_t>();
  const Bytes bytes(block.data(), block.size());

  CurrentStateRecord record;
  decodeStateBlock(type, typeText, bytes, record);
  for (const ClockFields& clock : {digitClock(bytes), binaryClock(bytes), blockClock(bytes)})
    setClockTexts(clock, record);
  decodeBlockCounters(bytes, record);
  record.fitTexts();

  CurrentStateRecord tumbler;
  decodeTumblerBlock(bytes, tumbler);
  tumbler.fitTexts();

  CurrentStateRecord prefixed;
  if (decodePrefixedState(bytes, thawing, prefixed)) prefixed.fitTexts();

  const QString identification =
      QString::fromLatin1(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
  typeTextOfIdentification(identification);
  StatusText(typeText, record.status);
  return 0;
}
