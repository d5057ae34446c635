// The three station files from their bytes: "syscnf.dat" (with every field
// read back), "setpro.dat", and "arch_set.dat" as the archiver and the main
// program read it. The first byte picks the file; what loads is encoded
// again where the file allows it.
#include <QByteArray>
#include <cstdint>

#include "common/archivesettings.h"
#include "common/stationsettings.h"
#include "common/stationstate.h"
#include "fuzz/support/quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString name = QStringLiteral("fuzz");
  QString error;
  switch (data[0] % 4) {
    case 0: {
      // Short inputs stand for the start of a record of the right size.
      StationSettings s;
      s.loadFromBytes(bytes.size() < StationSettings::kSize ? bytes.leftJustified(StationSettings::kSize, '\0') : bytes,
                      name);
      for (const auto& f : StationSettings::fields()) {
        if (f.kind == StationSettings::Kind::Text || f.kind == StationSettings::Kind::TextList)
          s.texts(f.offset);
        else
          s.number(f.offset);
      }
      s.userIdMaskOrDefault();
      s.smokeLabelOrDefault();
      break;
    }
    case 1: {
      StationState s;
      s.loadFromBytes(bytes, name, &error);
      break;
    }
    case 2: {
      ArchiveSettings s;
      if (s.loadFromBytes(bytes, name, &error)) {
        // What loaded is written as it was read (flags as 0 or 1), and that
        // reads back to itself.
        const QByteArray once = s.encode(&error);
        ArchiveSettings again;
        if (once.isEmpty() || !again.loadFromBytes(once, name, &error) || again.encode(&error) != once)
          __builtin_trap();
      }
      break;
    }
    default: {
      ArchiveSettingsMainPart s;
      s.loadFromBytes(bytes, name, &error);
      break;
    }
  }
  return 0;
}
