#pragma once

#include <QList>
#include <QString>
#include <optional>

// What a simulated controller runs: its technological programs and how it
// records them.
namespace sim {

struct CycleSpec {
  int minutes = 60;  // set duration
  int chamber = 0;   // set chamber temperature, °C
  int core = 0;      // set core temperature, °C
  int humidity = 0;  // set humidity, %
  int phase = 1;     // phase (step kind) the cycle record names
  bool operator==(const CycleSpec&) const = default;
};

struct ProgramSpec {
  int number = 1;
  QList<CycleSpec> cycles;
  QString productId;  // eight digits; empty: the controller's product identifier
  bool operator==(const ProgramSpec&) const = default;
};

struct RecorderSettings {
  QList<ProgramSpec> programs;
  int interval = 1;        // minutes between samples (1..255; tdz6000 1..200)
  bool autoStart = false;  // start the first program as soon as the controller runs
  bool repeat = false;     // after a process ends, start the next program `gapMinutes` later
  int gapMinutes = 5;
  int firstSequence = 1;  // sequence number of the next process
  bool scale = false;     // ring: temperatures in units of 0.2 °C (header scale flag)
  double ambient = 20.0;  // where the chamber settles with the heating off
  int ambientHumidity = 50;
  // Time constants (minutes) of the first-order approach of the measured
  // values to their targets: the chamber to its set value, the core to the
  // chamber, the humidity to its set value.
  double chamberLag = 4.0;
  double coreLag = 25.0;
  double humidityLag = 3.0;
  bool operator==(const RecorderSettings&) const = default;
};

// "N:MIN/CHAMBER/CORE/HUMIDITY[/PHASE];MIN/...[@PRODUCT]", e.g.
// "5:30/60/40/50;45/80/72/30/2@12345678": program 5, two cycles.
std::optional<ProgramSpec> parseProgram(const QString& text, QString* error);
QString programText(const ProgramSpec& program);

}  // namespace sim
