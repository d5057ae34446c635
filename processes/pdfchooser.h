#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

// Where a printout goes when the user asks for a PDF file instead of paper.
// Windows hold the choice as a hook of this shape, so tests answer it
// without a modal save dialog.
namespace processes {

// A path to save to (suggested: a file name), empty when the user gave up.
using PdfChooser = std::function<QString(QWidget* parent, const QString& suggested)>;

// The save dialog for PDF files, opened on the suggested name.
QString choosePdfFile(QWidget* parent, const QString& suggested);

// "<what>_<yyyy-MM-dd>.pdf": the printout and the day it was made, so files
// of one printout made on different days do not overwrite each other.
QString pdfFileName(const QString& what, const QDateTime& now);

}  // namespace processes
