#pragma once

#include "store/download/registrationimporter.h"

namespace download_testing {

// The download commands are registered once per process and outlive any one
// fixture: they get this importer, which hands each call to whatever
// importer the running fixture points `target` at (none: the import fails
// with the result a missing program would give).
class ForwardingImporter final : public store::RegistrationImporter {
 public:
  explicit ForwardingImporter(store::RegistrationImporter*& target) : target_(target) {}
  int importDumpFile(const QString& file, registration::DuplicateRule rule,
                     const registration::ImportContext& ctx) override {
    return target_ ? target_->importDumpFile(file, rule, ctx) : kNoImporter;
  }
  int importPage(const QByteArray& page, const registration::ImportContext& ctx) override {
    return target_ ? target_->importPage(page, ctx) : kNoImporter;
  }

 private:
  static constexpr int kNoImporter = 303;
  store::RegistrationImporter*& target_;
};

}  // namespace download_testing
