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
  Existing,  // a directory without a database is refused: a mistyped one must
             // neither answer "nothing stored" nor take a change meant for the station
  Create,    // a directory without a database gets a new one (kwz db init)
};
std::unique_ptr<TDataModule1> openForTool(const QString& dataDirectory, QString* error,
                                          ToolAccess access = ToolAccess::Existing);

}  // namespace store
