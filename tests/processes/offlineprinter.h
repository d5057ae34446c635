#pragma once

#include <QPrinter>

namespace processes_testing {

// A printer (here writing a PDF file) that goes offline after the first
// page: it refuses every next page.
class OfflineAfterFirstPage : public QPrinter {
 public:
  explicit OfflineAfterFirstPage(const QString& file) : QPrinter(QPrinter::HighResolution) {
    setOutputFormat(QPrinter::PdfFormat);
    setOutputFileName(file);
  }
  bool newPage() override { return false; }
};

}  // namespace processes_testing
