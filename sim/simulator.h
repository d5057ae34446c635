#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "sim/line.h"
#include "sim/plant.h"

// The plant kwz-sim runs: lines built from a PlantSpec, the command line
// that describes it, and the control commands it takes while running.
namespace sim {

class Simulator {
 public:
  void build(const PlantSpec& plant);
  Line* line(const QString& name) const;
  const std::vector<std::unique_ptr<Line>>& lines() const { return lines_; }

  // Control commands, one a line:
  //   set LINE ADDR key=value[,key=value...]   change the state (fault= adds a fault)
  //   fault LINE ADDR KIND[:TIMES[:SKIP[:PARAM]]]
  //   clear LINE ADDR                           drop the controller's pending faults
  //   process LINE ADDR ACTION [ARG]            a process command (parseProcessCommand)
  //   recorded LINE ADDR [samples]              the ground truth, one line of JSON (recordedjson.h)
  //   setup LINE ADDR [N=W,...]                 the 60 setup words (one line of JSON), or some set
  // Returns "ok" or an error text starting with "błąd: ".
  QString command(const QString& text);

 private:
  std::vector<std::unique_ptr<Line>> lines_;
};

struct CommandLine {
  PlantSpec plant;
  QString dir = QStringLiteral("sim");
  bool help = false;
  QString error;
};

// kwz-sim [--dir DIR] [--plant FILE] [--line-speed] [--speed-up X] [--line NAME] [--controller SPEC]...
CommandLine parseCommandLine(const QStringList& args);
QString commandLineHelp();

}  // namespace sim
