#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include "store/registration/duplicaterule.h"
#include "store/registration/importsink.h"
#include "store/registration/importstate.h"

namespace registration {

// Who the import is for and where its progress goes.
struct ImportContext {
  int controller = 0;
  QString typeText;  // the controller record's type text
  QPointer<QObject> notify;
  int progressValue = 0;  // posted as 1036 (value + 1, stage)
  int progressStage = 1;
};

// Result codes of an import.
constexpr int kImportOk = 0;
constexpr int kImportProcessNotCreated = -1;
constexpr int kImportBadDumpFile = 303;
constexpr int kImportPageFailed = 301;

// Walks the registration ring of a 32 768-byte image from its oldest
// process header, storing new processes and samples through the sink.
int importRing(ImportSink& sink, const QByteArray& image, DuplicateRule rule, const ImportContext& ctx,
               ImportState& state);

// Reads a dump file (exactly 32 768 bytes) and imports it; 303 when it is
// missing, of another size or unreadable.
int importDumpFile(ImportSink& sink, const QString& path, DuplicateRule rule, const ImportContext& ctx,
                   ImportState& state);

}  // namespace registration
