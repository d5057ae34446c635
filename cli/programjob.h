#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "cli/options.h"
#include "link/currentcontroller.h"
#include "link/resultcode.h"
#include "store/module/datamodule1.h"

// What the program and the cycle-condition verbs share: the stored
// controller they work on (of a type that takes programs), its port set up
// as its record says, and a worker-thread command run and waited for.
namespace cli {

struct ProgramJob {
  std::unique_ptr<store::TDataModule1> dm;
  kwzlink::CurrentController controller;
  QString typeText;  // the type table's spelling ("typ: pvx5300"), as the windows store programs and sets
  int slotCount = 0;
  QList<int> numbers;  // program numbers 1..slotCount, ascending (--slots)
};

// Parses the options (`valued` beside --data, --controller and --device),
// opens the store, finds the controller and its type; with --slots among
// `valued`, the program numbers. An exit status (with the message printed)
// or 0.
int prepareProgramJob(const QStringList& args, const QStringList& valued, const QStringList& flags, Options* optOut,
                      ProgramJob* job);

// Runs `command` (the window's number as the parameter word) on a worker
// thread for the job's controller and waits for its end; the result.
kwzlink::ResultCode runProgramCommand(const ProgramJob& job, int command);

QJsonObject resultJson(kwzlink::ResultCode result);

}  // namespace cli
