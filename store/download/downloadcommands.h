#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "store/download/downloadregistrations.h"

// Commands 101/121 (download for a controller identified since the cache was
// last cleared; its CurrentStateRecord copy brings the positions and takes
// the result) and 120 (identification, then a full download) of the worker
// thread. The link cannot reach the store, so the program registers them
// at start-up with the importer they hand the data to.
namespace store {

struct DownloadServices {
  std::shared_ptr<RegistrationImporter> importer;
  QString dumpDirectory;  // empty: the working directory
  // Told of every download's outcome, on the worker thread (kwz prints the
  // dump file's name from it).
  std::function<void(const DownloadOutcome&)> onOutcome;
};

void registerDownloadCommands(DownloadServices services);
// Takes the three registrations back (before what they were given goes).
void unregisterDownloadCommands();

}  // namespace store
