#pragma once

#include <QString>
#include <memory>

#include "store/module/datamodule1.h"

namespace store {

// The data module as the service tool opens it: the given data directory
// (the default alias when empty), the station settings of "syscnf.dat" in
// the current directory when there is one, and no questions asked. Null
// with the reason in *error when the database cannot be opened.
enum class ToolAccess {
  Write,     // a directory without a database gets a new one
  ReadOnly,  // refused: a mistyped directory must not answer "nothing stored"
};
std::unique_ptr<TDataModule1> openForTool(const QString& dataDirectory, QString* error,
                                          ToolAccess access = ToolAccess::Write);

}  // namespace store
