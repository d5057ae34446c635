#include "store/import/registrationimport.h"

#include <QCoreApplication>
#include <QThread>

#include "common/filewrite.h"
#include "store/engine/storeerror.h"
#include "store/import/tablesink.h"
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

}  // namespace

registration::ImportState& importState() {
  static registration::ImportState state;
  return state;
}

int ImportDumpFile(TDataModule1& module, QObject* notify, const QString& file, registration::DuplicateRule rule,
                   const registration::ImportContext& ctx) {
  QByteArray image;
  if (files::readAll(file, &image) != files::ReadStatus::Ok || image.size() != ring::kImageSize)
    return registration::kImportBadDumpFile;
  registration::ImportContext context = ctx;
  context.notify = notify;

  SamplesDetached detached(module);
  Database& db = module.database();
  Transaction tx(db);
  TableSink sink(db, module.newProcessTable());
  const int result = registration::importRing(sink, image, rule, context, importState());
  tx.commit();  // also after -1: the processes stored before it stay
  return result;
}

int ImportPage(TDataModule1& module, const QByteArray& page, const registration::PageContext& ctx) {
  try {
    Database& db = module.database();
    Transaction tx(db);
    TableSink sink(db, module.newProcessTable());
    const int result = registration::importPage(sink, page, registration::DuplicateRule::MatchByLastProcess, ctx,
                                                importState());
    tx.commit();
    return result;
  } catch (const StoreError&) {
    return registration::kImportPageFailed;
  }
}

}  // namespace store
