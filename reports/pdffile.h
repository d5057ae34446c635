#pragma once

#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace reports {

// A printout drawn into a PDF file: A4 portrait without margins (positions
// count from the paper's corner, as on a printer printing the full page),
// 600 dots per inch, `title` in the document's information. The file is
// written whole or not at all: false, with the reason in `error`, when it
// cannot be written or `draw` fails.
bool writePdf(const QString& path, const QString& title, const std::function<bool(QPagedPaintDevice&)>& draw,
              QString* error = nullptr);

}  // namespace reports
