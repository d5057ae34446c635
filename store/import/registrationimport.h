#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "store/registration/pageimport.h"
#include "store/registration/ringimport.h"

namespace store {

class TDataModule1;

// Wraps the table sink of each import. The program passes none; tests put a
// sink around it that fails at a chosen moment, as a power cut or a full
// disk would.
using SinkWrapper =
    std::function<std::unique_ptr<registration::ImportSink>(std::unique_ptr<registration::ImportSink>)>;

// Imports one dump file for ctx.controller: 0, 303 (missing, wrong size,
// unreadable) or -1 (a process row could not be created; the rows before it
// stay). The whole file goes in one transaction on the calling thread's own
// connection, so a crash or power cut never leaves half a file behind and a
// repeated import completes it. Table failures propagate as StoreError after
// the transaction is rolled back.
int ImportDumpFile(TDataModule1& module, QObject* notify, const QString& file, registration::DuplicateRule rule,
                   const registration::ImportContext& ctx, const SinkWrapper& wrap = {});

// Imports one older-model page: 0, or 301 when it could not be stored whole
// (what was stored of it stays).
int ImportPage(TDataModule1& module, const QByteArray& page, const registration::PageContext& ctx,
               const SinkWrapper& wrap = {});

}  // namespace store
