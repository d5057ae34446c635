#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// Where a printout saved as PDF goes: a file the user picks in a save
// dialog, proposed as "<what>_<date>.pdf".
namespace processes {

// "<what>_yyyy-MM-dd.pdf", e.g. "proces_17_2024-03-05.pdf".
QString pdfFileName(const QString& what, const QDateTime& now);

// The save dialog (filter "Pliki PDF (*.pdf)") opened on `suggested`; the
// path chosen with ".pdf" added when it has no suffix, empty when the user
// gave up.
QString choosePdfFile(QWidget* parent, const QString& suggested);

}  // namespace processes
