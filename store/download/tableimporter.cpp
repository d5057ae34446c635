#include "store/download/tableimporter.h"

#include "link/controllerlink.h"

namespace store {

int TableImporter::importDumpFile(const QString& file, registration::DuplicateRule rule,
                                  const registration::ImportContext& ctx) {
  return ImportDumpFile(module_, ctx.notify.data(), file, rule, ctx, wrap_);
}

int TableImporter::importPage(const QByteArray& page, const registration::ImportContext& ctx) {
  registration::PageContext pc;
  pc.controller = ctx.controller;
  pc.thawingMode = kwzlink::ControllerLink::instance().tdzThawingMode;
  // "Przerwij" stops the records of a page as well as the run of pages.
  pc.interrupt = &kwzlink::ControllerLink::instance().InterruptRequest;
  return ImportPage(module_, page, pc, wrap_);
}

}  // namespace store
