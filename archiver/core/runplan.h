#pragma once

#include <QString>
#include <QStringList>

#include "archiver/core/selection.h"
#include "common/archivesettings.h"

// What a run started now would do: first what a cut-off run left is
// finished, then the process table is counted against the cut.
namespace archiver {

struct Plan {
  enum class Outcome {
    Run,             // go on with folderName and threshold
    NothingToDo,     // too few processes either side of the cut
    NoProcessTable,  // the process table cannot be read
  };
  Outcome outcome = Outcome::NoProcessTable;
  DateTime cut;
  DateTime threshold;
  QString folderName;
  ProcessSpan span;
  QString error;              // why the table could not be read
  QStringList pendingErrors;  // a cut-off run's trimming that failed again
};

Plan planRun(const ArchiveSettings& settings, DateTime today);

// The text of a process table that cannot be read.
QString noProcessTableText();

}  // namespace archiver
