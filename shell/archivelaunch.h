#pragma once

#include <QString>
#include <functional>

namespace shell {

// The archiver next to this program (the directory of wkwz), else the one
// found in PATH; the path next to wkwz when there is none, so that the
// start fails with its message.
QString archiverProgram();

struct ArchiverLaunch {
  QString program;  // empty: archiverProgram()
  QString startupDirectory;
  // The archiver moves tables under the database: it is closed while the
  // archiver runs and opened again after, whatever the archiver did.
  std::function<void()> closeDatabase;
  std::function<void()> openDatabase;
};

// The archiver's text when it could not be started or ended with another
// code than 0.
QString archiverFailedText();

// Runs the archiver with "/M" from the start-up directory and waits for it
// while the windows are repainted; on a failure shows archiverFailedText().
// True when it ended with code 0.
bool launchArchiver(const ArchiverLaunch& launch);

}  // namespace shell
