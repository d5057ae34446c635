#pragma once

#include "store/download/registrationimporter.h"
#include "store/import/registrationimport.h"

// The program's importer: dump files and pages go into the process tables
// of the data module (on the calling thread's own connection).
namespace store {

class TDataModule1;

class TableImporter final : public RegistrationImporter {
 public:
  explicit TableImporter(TDataModule1& module, SinkWrapper wrap = {}) : module_(module), wrap_(std::move(wrap)) {}

  int importDumpFile(const QString& file, registration::DuplicateRule rule,
                     const registration::ImportContext& ctx) override;
  int importPage(const QByteArray& page, const registration::ImportContext& ctx) override;

 private:
  TDataModule1& module_;
  SinkWrapper wrap_;
};

}  // namespace store
