#include "link/maintenancecommands.h"

#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/maintenance.h"
#include "link/transactions.h"

namespace kwzlink {

namespace {

// The record's field for the type text is this wide.
constexpr int kStoredTypeWidth = 14;

// Identification, then whether this controller's setup may be read or
// sent: it must be the type the PC keeps its setup for, and keep a setup
// block where the link reaches it.
ResultCode identifyForSetup(CommandContext& ctx) {
  const ResultCode id = IdentifyController(nullptr, ctx.port, ctx.portNumber, ctx.address, ctx.speed);
  if (id != rc::Ok) return id;
  const QString& typeText = ControllerLink::instance().TypeText;
  if (!SameControllerType(typeText, ctx.controller.typeText)) return rc::OtherType;
  // The older model talks its own framing and keeps no setup block; the
  // tumbler keeps its state where the block protocol's setup would be, so
  // a setup written there would land in its running state.
  const ControllerType* type = TypeOfTypeText(typeText);
  if (type && (type->family == Family::Prefixed || (type->family == Family::Tumbler && ctx.protocol == 1)))
    return rc::NoSetupBlock;
  return rc::Ok;
}

void runReadSetup(CommandContext& ctx) {
  auto* transfer = reinterpret_cast<SetupTransfer*>(ctx.parameter);
  ctx.result = transfer ? identifyForSetup(ctx) : rc::NothingExchanged;
  if (ctx.result == rc::Ok) ctx.result = ReadSetup(ctx.port, ctx.address, ctx.speed, *transfer);
}

void runSendSetup(CommandContext& ctx) {
  const auto* transfer = reinterpret_cast<const SetupTransfer*>(ctx.parameter);
  ctx.result = transfer ? identifyForSetup(ctx) : rc::NothingExchanged;
  if (ctx.result == rc::Ok) ctx.result = SendSetup(ctx.port, ctx.address, ctx.speed, *transfer);
}

void runSetClock(CommandContext& ctx) {
  const auto* clock = reinterpret_cast<const ClockBlock*>(ctx.parameter);
  if (!clock) {
    ctx.result = rc::NothingExchanged;
    return;
  }
  ctx.result = IdentifyController(nullptr, ctx.port, ctx.portNumber, ctx.address, ctx.speed);
  if (ctx.result == rc::Ok) ctx.result = SetClock(ctx.port, ctx.address, ctx.speed, *clock);
}

void runClearBuffer(CommandContext& ctx) {
  ctx.result = IdentifyController(nullptr, ctx.port, ctx.portNumber, ctx.address, ctx.speed);
  if (ctx.result == rc::Ok)
    ctx.result = ClearBuffer(ctx.port, ctx.address, ctx.speed, ControllerLink::instance().TypeText);
}

}  // namespace

bool SameControllerType(const QString& identified, const QString& stored) {
  const QString a = identified.trimmed().toLower();
  const QString b = stored.trimmed().toLower();
  if (a.isEmpty() || b.isEmpty()) return false;
  return a == b || (b.size() >= kStoredTypeWidth && a.startsWith(b));
}

void registerMaintenanceCommands(QHash<int, ThreadCommand>& commands) {
  commands.insert(command::ReadSetup, {runReadSetup, QStringLiteral("Thread: 104")});
  commands.insert(command::SendSetup, {runSendSetup, QStringLiteral("Thread: 105")});
  commands.insert(command::SetClock, {runSetClock, QStringLiteral("Thread: 115")});
  commands.insert(command::IdentifyAndClearBuffer, {runClearBuffer, QStringLiteral("Thread: 122")});
}

}  // namespace kwzlink
