#pragma once

#include <QString>

class QPrinter;

namespace store {
class TDataModule1;
}

namespace processes {

// The short list of the processes the list shows (the process table with its
// filter and order), on `printer` as it is set (the short list never asks
// for the printer dialog) or, given a path, in that PDF file. False, after
// the printer's or the file's error, when nothing could be printed.
bool printShortList(store::TDataModule1& dm, QPrinter& printer, const QString& pdfFile);
// The same on the current printer.
bool printShortList(store::TDataModule1& dm, const QString& pdfFile);

}  // namespace processes
