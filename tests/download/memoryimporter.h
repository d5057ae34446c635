#pragma once

// An importer that decodes into memory (the registration decoder over a
// MemorySink) and notes what it was given, for tests of the download that
// do not need the process tables.
#include <QList>
#include <QStringList>
#include <stdexcept>

#include "store/download/registrationimporter.h"
#include "store/registration/pageimport.h"
#include "tests/registration/memorysink.h"

namespace download_testing {

class MemoryImporter final : public store::RegistrationImporter {
 public:
  int importDumpFile(const QString& file, registration::DuplicateRule rule,
                     const registration::ImportContext& ctx) override {
    files.append(file);
    contexts.append(ctx);
    if (throwOnImport) throw std::runtime_error("the tables went away");
    if (failWith != 0) return failWith;
    return registration::importDumpFile(sink, file, rule, ctx, state);
  }
  int importPage(const QByteArray& page, const registration::ImportContext& ctx) override {
    pages.append(page);
    registration::PageContext pc;
    pc.controller = ctx.controller;
    return registration::importPage(sink, page, registration::DuplicateRule::MatchByLastProcess, pc, state);
  }

  testing_support::MemorySink sink;
  registration::ImportState state;
  QStringList files;
  QList<registration::ImportContext> contexts;
  QList<QByteArray> pages;
  bool throwOnImport = false;
  int failWith = 0;  // a dump file's import gives this, storing nothing, when not 0
};

}  // namespace download_testing
