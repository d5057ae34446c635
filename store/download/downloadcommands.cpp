/*
 * Registers the worker thread's download commands over one shared DownloadServices, and takes them
 * back. Download and DownloadAgain share one handler, runDownload; IdentifyAndDownload runs
 * runIdentifyAndDownload. Both paths end in download, which builds a DownloadJob from the command
 * context and its controller, runs DownloadRegistrations with the importer, reports the outcome
 * and closes the thread's database connections.
 */
#include "store/download/downloadcommands.h"

#include "link/controllerlink.h"
#include "link/currentstaterecord.h"
#include "link/transactions.h"
#include "link/twatekrs.h"
#include "store/engine/database.h"

namespace store {

using namespace kwzlink;

namespace {

// The import opened this worker's own connections to the database: closed
// before the command ends, however it ends.
struct ThreadConnectionsClosed {
  ~ThreadConnectionsClosed() { Database::closeThreadConnections(); }
};

ResultCode download(const DownloadServices& services, CommandContext& ctx, int readPos, int writePos) {
  // Declared first, so the connections are closed after the import and onOutcome have run, and
  // also when either of them throws.
  const ThreadConnectionsClosed closed;
  ControllerLink& l = ControllerLink::instance();
  const CurrentController& c = ctx.controller;
  const DownloadJob job{ctx.port, ctx.address,      ctx.speed, ctx.protocol,  l.TypeText, readPos,
                        writePos, ctx.notifyWindow, c.id,      c.clearBuffer, c.typeText, services.dumpDirectory};
  const DownloadOutcome outcome = DownloadRegistrations(job, *services.importer);
  if (services.onOutcome) services.onOutcome(outcome);
  return outcome.result;
}

void runDownload(const DownloadServices& services, CommandContext& ctx) {
  ControllerLink& l = ControllerLink::instance();
  // The parameter may be null; the positions are then 0 and 0, which reads the whole ring, and no
  // result is written back.
  auto* block = reinterpret_cast<CurrentStateRecord*>(ctx.parameter);
  ctx.result = rc::Ok;
  const IdentityCache::Entry entry = l.identityCache.entry(ctx.controller.id);
  // A controller not identified since the cache was cleared is not downloaded, and the result
  // stays Ok.
  if (entry.identified) {
    l.TypeText = entry.typeText;
    ctx.result = download(services, ctx, block ? block->readPos : 0, block ? block->writePos : 0);
  }
  if (block) block->result = ctx.result;
}

void runIdentifyAndDownload(const DownloadServices& services, CommandContext& ctx) {
  ctx.result = IdentifyController(nullptr, ctx.port, ctx.portNumber, ctx.address, ctx.speed);
  // After a fresh identification, positions 0 and 0 read the whole ring.
  if (ctx.result == rc::Ok) ctx.result = download(services, ctx, 0, 0);
}

}  // namespace

void registerDownloadCommands(DownloadServices services) {
  // Each lambda holds a copy of this pointer, so the services live as long as any registered
  // command does.
  auto shared = std::make_shared<const DownloadServices>(std::move(services));
  const ThreadCommand again{[shared](CommandContext& ctx) { runDownload(*shared, ctx); },
                            QStringLiteral("Thread: 101")};
  registerThreadCommand(command::Download, again);
  registerThreadCommand(command::DownloadAgain, again);
  registerThreadCommand(
      command::IdentifyAndDownload,
      {[shared](CommandContext& ctx) { runIdentifyAndDownload(*shared, ctx); }, QStringLiteral("Thread: 120")});
}

void unregisterDownloadCommands() {
  for (const int code : {command::Download, command::DownloadAgain, command::IdentifyAndDownload})
    unregisterThreadCommand(code);
}

}  // namespace store
