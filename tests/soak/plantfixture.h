#pragma once

#include <QMutex>
#include <memory>
#include <optional>

#include "common/postedmessage.h"
#include "link/resultcode.h"
#include "store/download/downloadregistrations.h"
#include "store/download/tableimporter.h"
#include "store/module/datamodule1.h"
#include "tests/link/linkfixture.h"
#include "tests/soak/powercut.h"
#include "tests/support/testdirs.h"

namespace soak {

// The PC of a plant in virtual time: two simulated lines (ports 1 and 2),
// the program's data module and table importer behind the worker thread's
// download commands, dump files kept in their directory, and a power supply
// that can fail during an import, after which the program starts again.
class PlantFixture : public linktest::LinkFixture {
 protected:
  PlantFixture();
  ~PlantFixture() override;

  sim::Line& lineOf(int port) { return port == 1 ? line : line2; }
  // The link's primary port of that number, opened.
  platform::SerialPort& openPort(int number);

  // As a program start: the data module and the importer, created anew.
  void startProgram();
  // The PC went dark; it starts again with nothing of the old program's
  // memory (the tables and dump files on its disk stay).
  void restartProgram();

  // A worker-thread command for the controller in link.Current, waited for.
  kwzlink::ResultCode runThread(int command, std::intptr_t parameter = 0);
  // The outcome the last download command reported, if it got that far.
  std::optional<store::DownloadOutcome> takeOutcome();
  // Presses "Przerwij" once, at the first wait of the transaction after
  // `due` says it is time; tells whether it was pressed.
  std::shared_ptr<bool> pressInterruptWhen(std::function<bool()> due);
  // Copies the PC's disk (the database, the dump files) to `target`, for a
  // look at what a run left behind.
  void keepFiles(const QString& target) const;

  testing_support::TempDir dir;
  QString dumpDirectory;
  sim::Line line2{QStringLiteral("COM2")};
  PowerCut power;
  std::unique_ptr<store::TDataModule1> module;
  std::unique_ptr<store::TableImporter> tables;
  store::RegistrationImporter* importer = nullptr;

 private:
  void makePorts();

  MessageReceiver window_;
  QMutex outcomeMutex_;
  std::optional<store::DownloadOutcome> outcome_;
};

}  // namespace soak
