// The simulator's plant file from its bytes, and the key=value settings of
// its command line and control commands (settings, faults) from the same
// text.
#include <QByteArray>
#include <cstdint>

#include "fuzz/support/quiet.h"
#include "sim/plant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QString error;
  sim::loadPlantBytes(bytes, QStringLiteral("plant.json"), &error);

  const QString text = QString::fromUtf8(bytes);
  sim::ControllerSpec spec;
  for (const auto& [key, value] : sim::splitSettings(text, &error)) sim::applySetting(spec, key, value);
  sim::parseFault(text, &error);
  return 0;
}
