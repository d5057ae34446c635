#include "common/messages.h"
#include "link/conditiontransfer.h"
#include "link/controllerlink.h"
#include "link/programtransfer.h"
#include "link/threadcommands.h"

namespace kwzlink {

namespace {

// The program window passes its command number as the parameter word; the
// programs travel in the process-wide ProgramTransferBuffer.
void runReadPrograms(CommandContext& ctx) {
  ctx.result = ReadPrograms(ctx.port, ctx.address, ctx.speed, ProgramTransferBuffer::instance(), ctx.notifyWindow);
}

void runSendPrograms(CommandContext& ctx) {
  ctx.result = SendPrograms(ctx.port, ctx.address, ctx.speed, ProgramTransferBuffer::instance(), ctx.notifyWindow);
}

void runReadConditions(CommandContext& ctx) {
  ctx.result = ReadConditions(ctx.port, ctx.address, ctx.speed, ProgramTransferBuffer::instance());
}

void runSendConditions(CommandContext& ctx) {
  ctx.result = SendConditions(ctx.port, ctx.address, ctx.speed, ProgramTransferBuffer::instance());
}

}  // namespace

void registerProgramCommands(QHash<int, ThreadCommand>& commands) {
  // No failure box: an unexpected failure ends the thread without the
  // completion message, and the window learns of the end from the thread's
  // terminate notification.
  commands.insert(command::ReadPrograms, {runReadPrograms, QString()});
  commands.insert(command::SendPrograms, {runSendPrograms, QString()});
  commands.insert(command::ReadConditions, {runReadConditions, QString()});
  commands.insert(command::SendConditions, {runSendConditions, QString()});
}

}  // namespace kwzlink
