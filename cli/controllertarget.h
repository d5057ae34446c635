#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "cli/options.h"
#include "link/currentcontroller.h"
#include "link/resultcode.h"
#include "store/module/datamodule1.h"

// What the verbs that talk to one stored controller share: the options
// --data KATALOG, --controller ID, --device ŚCIEŻKA and --trace, the data
// module, the controller's record, and a worker command run and waited for.
namespace cli {

struct ControllerTarget {
  std::unique_ptr<store::TDataModule1> dm;
  kwzlink::CurrentController record;
};

// The valued options and flags every such verb takes (add its own to them).
QStringList controllerValuedOptions();
QStringList controllerFlags();

// Opens the data, reads the controller's record and points the link at its
// port (wkwz.ini, or --device); the record becomes CurrentController. On
// failure the message is printed and *status holds the exit status.
std::optional<ControllerTarget> openControllerTarget(Options& opt, int* status);

// Runs one worker command for the controller and waits for its end; its result.
kwzlink::ResultCode runWorkerCommand(const kwzlink::CurrentController& c, int command, std::intptr_t parameter);

// "code text", as the verbs print a result.
QString resultLine(kwzlink::ResultCode result);

// The registrations downloaded as "kwz download" does it (command 120 with
// the data module's importer): the result and the dump file written (empty
// when none).
struct DownloadRun {
  kwzlink::ResultCode result = 0;
  QString dumpFile;
};
DownloadRun runDownload(ControllerTarget& target);

}  // namespace cli
