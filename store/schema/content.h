#pragma once

#include <QString>
#include <QStringList>

#include "store/engine/database.h"

// The tables a new database gets, and the rows the program brings along:
// the setup function descriptions, the printout variables, the change-log
// texts and the built-in administrator.
namespace store::content {

// The function list built into the program; a file of the same name in
// the data directory replaces it (a service technician's list).
constexpr const char* kFunctionsFile = "functions.tsv";
QString builtInFunctionsFile();
QString functionsFileFor(const QString& dataDirectory);

struct FunctionLoad {
  int functions = 0;
  int rows = 0;  // funpoz rows
};
// Replaces the rows of funcname and funpoz with the file's list, all or
// nothing; a line that cannot be read stops it with its number in the text.
FunctionLoad loadFunctions(Database& db, const QString& file);

// Every table of the database except the external base's month prefixes,
// with the rows the program brings along. Only for a database without
// tables; throws StoreError when a table cannot be made.
void createDatabase(Database& db, const QString& functionsFile);

// The built-in administrator: code "Adm", level 255, no password yet.
constexpr const char* kAdministrator = "Adm";
constexpr int kAdministratorLevel = 255;

// The change-log texts, code -> text, for every code the program writes.
QList<std::pair<int, QString>> eventTexts();

}  // namespace store::content
