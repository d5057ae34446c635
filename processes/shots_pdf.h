#pragma once

#include <QString>

// The screenshot tool shows printouts as a person sees the paper: the first
// page of a PDF rendered by pdftoppm.
namespace processes::shots {

// False when pdftoppm failed or wrote nothing.
bool renderPdfFirstPage(const QString& pdfFile, const QString& pngFile);

}  // namespace processes::shots
