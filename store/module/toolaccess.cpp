/*
 * Opens the data module for the service tool. It builds the options from the directory, the access
 * mode and the station settings file when present, and turns a StoreError thrown while opening
 * into a null result.
 */
#include "store/module/toolaccess.h"

#include <QFile>

namespace store {

std::unique_ptr<TDataModule1> openForTool(const QString& dataDirectory, QString* error, ToolAccess access) {
  DataModuleOptions options;
  options.directory = dataDirectory;
  options.askAdministratorPassword = false;
  // Only Create lets a directory without a database get a new one.
  options.createIfMissing = access == ToolAccess::Create;
  // The file name is relative, so it is looked up in the current working directory.
  if (QFile::exists(QString::fromLatin1(StationSettings::kFileName)))
    options.settings.load(QString::fromLatin1(StationSettings::kFileName));
  try {
    return std::make_unique<TDataModule1>(std::move(options));
  } catch (const StoreError& e) {
    // When error is null the reason is dropped and only the null result remains.
    if (error) *error = e.text();
    return nullptr;
  }
}

}  // namespace store
