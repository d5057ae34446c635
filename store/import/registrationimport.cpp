#include "store/import/registrationimport.h"

#include <QCoreApplication>
#include <QThread>

#include "common/filewrite.h"
#include "store/engine/storeerror.h"
#include "store/import/tablesink.h"
#include <memory>
#include "store/module/datamodule1.h"
#include "store/registration/ringformat.h"

namespace store {
namespace {

bool onMainThread() {
  return QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread();
}

// The windows' sample grid is detached from its process while the import
// writes (only the thread that owns the windows may touch their tables).
class SamplesDetached {
 public:
  explicit SamplesDetached(TDataModule1& m) : module_(m), active_(onMainThread() && m.Tab_procdata && m.Tab_procdata->active()) {
    if (active_) module_.DetachSamples();
  }
  ~SamplesDetached() {
    if (active_) module_.AttachSamples();
  }

 private:
  TDataModule1& module_;
  bool active_;
};

std::unique_ptr<registration::ImportSink> sinkFor(TDataModule1& module, const SinkWrapper& wrap) {
  auto sink = std::make_unique<TableSink>(module.database(), module.newProcessTable());
  return wrap ? wrap(std::move(sink)) : std::move(sink);
}

}  // namespace

int ImportDumpFile(TDataModule1& module, QObject* notify, const QString& file, registration::DuplicateRule rule,
                   const registration::ImportContext& ctx, const SinkWrapper& wrap) {
  QByteArray image;
  if (files::readAll(file, &image, {}, ring::kImageSize) != files::ReadStatus::Ok || image.size() != ring::kImageSize)
    return registration::kImportBadDumpFile;
  registration::ImportContext context = ctx;
  context.notify = notify;

  SamplesDetached detached(module);
  Transaction tx(module.database(), Transaction::Lock::Immediate);
  const auto sink = sinkFor(module, wrap);
  // Each import starts afresh: what one controller's file left behind must
  // never carry over into another's.
  registration::ImportState state;
  const int result = registration::importRing(*sink, image, rule, context, state);
  tx.commit();  // also after -1: the processes stored before it stay
  return result;
}

int ImportPage(TDataModule1& module, const QByteArray& page, const registration::PageContext& ctx,
               const SinkWrapper& wrap) {
  try {
    Transaction tx(module.database(), Transaction::Lock::Immediate);
    const auto sink = sinkFor(module, wrap);
    registration::ImportState state;
    const int result =
        registration::importPage(*sink, page, registration::DuplicateRule::MatchByLastProcess, ctx, state);
    // A page counts only when it went in whole: the download then moves the
    // controller's read position past it, so a part left out would be lost.
    if (result != registration::kImportOk) return result;
    tx.commit();
    return result;
  } catch (const StoreError&) {
    return registration::kImportPageFailed;
  }
}

}  // namespace store
