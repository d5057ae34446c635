#pragma once

#include <QHash>

#include "link/twatekrs.h"

// The commands of this layer that the worker thread runs: the current-state
// read (102), the identification test (200/201) and the maintenance
// commands (setup, clock, buffer clearing: maintenancecommands.h).
namespace kwzlink {

void registerBuiltInCommands(QHash<int, ThreadCommand>& commands);

// Command 102: identifies the controller unless its IdentityCache entry is
// marked, then reads its state into the shared record; a failed read
// forgets the identification so the next read identifies again.
void runCurrentStateCommand(CommandContext& ctx);
// Commands 200/201: drives the block's progress window through the
// identification and leaves its result in the block.
void runIdentifyTestCommand(CommandContext& ctx);

// Commands 9 and 19: the programs of ProgramTransferBuffer read from and
// sent to the controller (link/programtransfer.h); commands 3 and 13: its
// cycle-condition set (link/conditiontransfer.h).
void registerProgramCommands(QHash<int, ThreadCommand>& commands);

}  // namespace kwzlink
