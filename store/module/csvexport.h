#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The process list and a process's samples as CSV, for spreadsheets and
// auditors: the columns and titles of the grids, the values as the grids
// show them.
//
// The form suits a spreadsheet on a Polish Windows or LibreOffice opened by
// a double click: UTF-8 with a byte-order mark (without it Excel reads the
// bytes in the system's code page and the Polish letters come out wrong),
// fields separated by semicolons and numbers with a decimal comma (the
// Polish list separator and decimal sign, so numbers stay numbers), lines
// ending in CR LF, and a field quoted as RFC 4180 says when it holds a
// semicolon, a quote or a line break. A text that begins with "=", "+",
// "-" or "@" gets a leading apostrophe, so that a spreadsheet shows it as
// text instead of running it as a formula (names come from operators and
// from other systems' product bases).
namespace store {

class TDataModule1;

struct CsvTable {
  QStringList titles;
  QList<QStringList> rows;
};

// The whole file: byte-order mark, title line, rows.
QByteArray csvBytes(const CsvTable& table);

// The processes that pass the module's process filter, in date order:
// "Lp", "Data, godzina", "ID wyrobu", "Nazwa procesu", "Program",
// "Sterownik", "Koniec procesu", and in the user-mask mode the additional
// registers that have a name, under that name.
CsvTable processListCsv(TDataModule1& dm);

// The samples of a process, in order, in the columns its controller's type
// shows (an unknown type as type 1), with the values the grid hides left
// empty. Nothing when there is no such process.
std::optional<CsvTable> processSamplesCsv(TDataModule1& dm, qint64 process);

// Written whole or not at all (a temporary file renamed over the target).
bool saveCsv(const QString& path, const CsvTable& table, QString* error = nullptr);

}  // namespace store
