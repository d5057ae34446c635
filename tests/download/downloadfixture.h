#pragma once

#include <QDir>
#include <QList>
#include <QPair>

#include "common/messages.h"
#include "common/postedmessage.h"
#include "store/download/downloadcommands.h"
#include "store/download/downloadregistrations.h"
#include "tests/download/memoryimporter.h"
#include "tests/link/linkfixture.h"
#include "tests/support/testdirs.h"

namespace download_testing {

// A simulated line on port 1 in virtual time (LinkFixture), a directory for
// the dump files, a window that collects the 1036 progress messages and an
// importer into memory; the download commands of the worker thread are
// registered with that importer.
class DownloadFixture : public linktest::LinkFixture {
 protected:
  static constexpr int kControllerId = 7;

  DownloadFixture();
  ~DownloadFixture() override;

  // A controller on the line, the link's CurrentController pointing at it.
  // Each call adds a new controller at the next bus address, so a table of
  // cases starts every case on a fresh one.
  sim::Controller& addRecorder(const QString& type, sim::Protocol protocol, bool clearBuffer = true);

  // Starts the controller's clock at the fixture's time and attaches a
  // recorder with these programs ("N:MIN/CHAMBER/CORE/HUMIDITY;...@PRODUCT"),
  // so tests start and end processes on it.
  void attachRecorder(sim::Controller& c, const QStringList& programs);

  // DownloadRegistrations on the fixture's port, as the worker thread calls it.
  store::DownloadOutcome download(int readPos = 0, int writePos = 0);
  // A worker-thread command as a window starts it, waited for (bounded).
  kwzlink::ResultCode runThread(int command, std::intptr_t parameter = 0);

  // The dump files ("*.log", as the windows list them) and the pending marks.
  QStringList dumpFiles() const;
  QStringList pendingMarks() const;
  QByteArray dump(const QString& path) const { return testing_support::readFile(path); }
  // The progress messages (value, stage) posted so far.
  QList<QPair<int, int>> progress();
  // Sets InterruptRequest once, when virtual time reaches `atMs` from now.
  void pressInterruptAt(std::int64_t atMs);

  // Block protocol requests of function 0x44 as (A, N) since the last clear.
  static QList<QPair<int, int>> registrationRequests(const sim::Controller& c);
  // Memory writes to the lock word, as their first data byte.
  static QList<int> lockWrites(const sim::Controller& c);

  testing_support::TempDir dir;
  QString dumpDirectory;
  MemoryImporter importer;
  // Where downloads (direct and through the worker thread) import: the
  // memory importer unless a test points it at the process tables.
  store::RegistrationImporter* activeImporter = &importer;
  MessageReceiver window;
  QList<QPair<int, int>> progress_;
  sim::Controller* controller = nullptr;
  int address = 2;
  QString recordType;
};

}  // namespace download_testing
