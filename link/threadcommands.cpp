/*
 * Registers and implements the worker-thread commands for the current-state read and the
 * identification test. The current-state command uses the link's IdentityCache, so a controller is
 * identified once and stays so until a read fails. The test command feeds a progress window and
 * copies the outcome into the caller's parameter block. Both work on the link singleton's shared
 * TypeText and CurrentState, which the worker holds alone because run() enters the transaction
 * gate before any command.
 */
#include "link/threadcommands.h"

#include "common/messages.h"
#include "common/postedmessage.h"
#include "link/controllerlink.h"
#include "link/maintenancecommands.h"
#include "link/transactions.h"

namespace kwzlink {

void runCurrentStateCommand(CommandContext& ctx) {
  ControllerLink& link = ControllerLink::instance();
  const int id = ctx.controller.id;
  ctx.result = rc::Ok;
  // Identification runs only for an unmarked entry; on success the TypeText it just set is stored
  // under this controller's id.
  if (!link.identityCache.entry(id).identified) {
    ctx.result = IdentifyController(nullptr, ctx.port, ctx.portNumber, ctx.address, ctx.speed);
    if (ctx.result == rc::Ok) link.identityCache.mark(id, link.TypeText);
  }
  if (ctx.result == rc::Ok) {
    // TypeText is shared by the whole link, so it is set from this controller's entry before
    // ReadCurrentState decodes with it.
    link.TypeText = link.identityCache.entry(id).typeText;
    ctx.result = ReadCurrentState(ctx.port, ctx.address, ctx.speed, link.CurrentState);
    if (ctx.result != rc::Ok) link.identityCache.forget(id);
  }
  // The record carries the result even on failure; run() writes the same value again before
  // posting the completion message.
  link.CurrentState.result = ctx.result;
}

void runIdentifyTestCommand(CommandContext& ctx) {
  auto* block = reinterpret_cast<IdentifyTestBlock*>(ctx.parameter);
  QObject* progress = block ? block->progressWindow : nullptr;
  postMessage(progress, msg::Progress, 1, 1);
  // The second message of the pair carries the address of the empty description text as its
  // pointer-sized word.
  postMessage(progress, msg::Progress, reinterpret_cast<std::intptr_t>(kEmptyProgressText), 2);
  ctx.result = IdentifyController(progress, ctx.port, ctx.portNumber, ctx.address, ctx.speed);
  if (block) {
    block->result = ctx.result;
    if (ctx.result == rc::Ok) block->typeText = ControllerLink::instance().TypeText;
  }
}

void registerBuiltInCommands(QHash<int, ThreadCommand>& commands) {
  registerProgramCommands(commands);
  commands.insert(command::CurrentState, {runCurrentStateCommand, QStringLiteral("Thread: 102")});
  // Codes 200 and 201 share one entry, so both run the same test with the same failure box.
  const ThreadCommand test{runIdentifyTestCommand, QStringLiteral("Thread: 200, 201")};
  commands.insert(command::IdentifyTest, test);
  commands.insert(command::IdentifyTestAgain, test);
  registerMaintenanceCommands(commands);
}

}  // namespace kwzlink
