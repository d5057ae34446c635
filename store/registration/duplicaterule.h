#pragma once

#include <optional>

#include "store/registration/importsink.h"

namespace registration {

enum class DuplicateRule {
  MatchByLastProcess,      // downloads: compare with the controller's newest process
  MatchByStoredProcesses,  // verification: compare with every stored process
};

struct ProcessIdentity {
  int controller;
  int sequence;
  QString productId;
  DateTime start;  // the time of the cycle record that opens the process
  int eventCode;   // of the word after the header
};

// The stored process that `id` continues, if any. Whatever the rule, a
// process already stored with the same identifier, sequence number and
// start (to the second) is found, and so is one that a continuation header
// (event 12, written again after a clear or a new block) continues within
// five days, so a process met again in a later or a repeated download is
// never stored twice, newest or not.
std::optional<StoredProcess> findProcess(ImportSink& sink, DuplicateRule rule, const ProcessIdentity& id);

}  // namespace registration
