#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "sim/controller.h"
#include "sim/program.h"

// A plant for kwz-sim: lines with their controllers, from the command line
// or a plant file. The same key=value settings serve both, and the running
// program's control commands.
namespace sim {

struct ControllerSpec {
  ControllerConfig config;
  ControllerState state;
  QList<Fault> faults;
  // Programs and how they are recorded; set by any of the recorder keys.
  std::optional<RecorderSettings> recorder;
  bool clockRateSet = false;  // speedup= given for this controller

  // A controller as kwz-sim starts one: its clock set to the host's and running.
  static ControllerSpec withHostClock();
};

struct LineSpec {
  QString name;
  bool lineSpeed = false;
  QList<ControllerSpec> controllers;
};

struct PlantSpec {
  QList<LineSpec> lines;
  LineSpec* findLine(const QString& name);
};

// Splits "addr=1,type=TYP: pvx372,fault=late:1" at commas outside quotes
// into key/value pairs; quotes around a value are dropped.
QList<QPair<QString, QString>> splitSettings(const QString& text, QString* error);

// Applies one setting to a controller being built. Keys that only the
// configuration takes (addr, type, proto, speed, typefield, reply-delay,
// data-delay, speedup and the recorder's: recipe, interval, autostart,
// repeat, gap, sequence, scale, ambient) are refused when `configAllowed` is
// false (a running controller keeps its identity and programs). Returns an
// error text, empty when fine.
QString applySetting(ControllerSpec& spec, const QString& key, const QString& value, bool configAllowed = true);
// Applies a state setting to a live controller.
QString applyLiveSetting(Controller& controller, const QString& key, const QString& value);

// "kind[:times[:skip[:param]]]", e.g. "late:1:0:3000", "noanswer:0" (every answer).
std::optional<Fault> parseFault(const QString& text, QString* error);

// The plant file: JSON, see plantFileHelp(). Anything but a regular file of
// at most kMaxPlantFileBytes is refused.
std::optional<PlantSpec> loadPlantFile(const QString& path, QString* error);
// The same for the file's bytes; `name` stands for the file in the messages.
std::optional<PlantSpec> loadPlantBytes(const QByteArray& bytes, const QString& name, QString* error);
constexpr qint64 kMaxPlantFileBytes = 4 * 1024 * 1024;

// Help texts of kwz-sim.
QString settingsHelp();
QString plantFileHelp();

}  // namespace sim
