// Program texts of the simulator ("N:MIN/CHAMBER/CORE/HUMIDITY[/PHASE];...
// [@PRODUCT]"): any text parses or is refused, and a parsed program's text
// parses back to the same program.
#include <QByteArray>
#include <cstdint>

#include "fuzz/support/quiet.h"
#include "sim/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  const auto program = sim::parseProgram(text, &error);
  if (!program) return 0;
  const auto again = sim::parseProgram(sim::programText(*program), &error);
  if (!again || !(*again == *program)) __builtin_trap();
  return 0;
}
