// kwz program send|read|compare: the technological programs of one stored
// controller moved the way the program window moves them (worker thread,
// commands 19 and 9), over its port as its record says.
#include <QJsonArray>
#include <QJsonObject>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/programjob.h"
#include "cli/verbs.h"
#include "link/programtransfer.h"
#include "link/twatekrs.h"
#include "store/module/programstore.h"

namespace {

using namespace kwzlink;

using cli::ProgramJob;
using cli::resultJson;
using Job = ProgramJob;

// Only --slots takes a value beyond the shared options the job preparation handles.
const QStringList kValued = {QStringLiteral("slots")};

// Returns 0 when the job is ready; any other value is the exit status to stop with.
int prepare(const QStringList& args, const QStringList& flags, cli::Options* optOut, Job* job) {
  return cli::prepareProgramJob(args, kValued, flags, optOut, job);
}

// The slots whose program the PC has (what the program window shows).
QList<int> mappedSlots(Job& job) {
  QList<int> out;
  store::ProgramStore programs(*job.dm);
  for (int n = 1; n <= job.slotCount; ++n)
    if (programs.slotProgram(job.controller.id, n, job.typeText)) out.append(n);
  return out;
}

// The transfer buffer is shared state. Its selection is cleared and rebuilt first, so a slot
// picked by an earlier command is not carried over. Slot n is buffer index n − 1, so slot 1 is
// index 0.
ResultCode run(const Job& job, int command) {
  ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
  b.clearSelection();
  for (int n : job.numbers) b.select(n - 1);
  return cli::runProgramCommand(job, command);
}

// Steps are numbered from 1 in the JSON, while the array index starts at 0.
QJsonArray stepsJson(const ProgramTransferBuffer::Steps& steps) {
  QJsonArray out;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const ProgramStep& s = steps[k];
    out.append(QJsonObject{{QStringLiteral("step"), static_cast<int>(k) + 1},
                           {QStringLiteral("stepName"), s.stepName},
                           {QStringLiteral("hours"), s.hours},
                           {QStringLiteral("minutes"), s.minutes},
                           {QStringLiteral("chamber"), s.chamber},
                           {QStringLiteral("core"), s.core},
                           {QStringLiteral("humidity"), s.humidity}});
  }
  return out;
}

int sendPrograms(const QStringList& args) {
  cli::Options opt({}, {}, {});
  Job job;
  if (const int status = prepare(args, {QStringLiteral("trace")}, &opt, &job)) return status;
  // Without --slots, the slots the PC has a program for are sent.
  if (job.numbers.isEmpty()) job.numbers = mappedSlots(job);
  ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
  b.clearSelection();
  for (int n : job.numbers) b.select(n - 1);
  // The selection is read back after fillForSend to see which slots remain selected.
  store::ProgramStore(*job.dm).fillForSend(b, job.controller.id, job.typeText);
  // What the PC has no program for is not sent, as in the program window.
  QList<int> sending;
  for (int n : job.numbers)
    if (b.isSelected(n - 1)) sending.append(n);
  if (sending.isEmpty()) return cli::fail(QStringLiteral("Wybierz programy do przesłania i spróbuj ponownie !"));
  // run() clears and selects again, now only the slots kept.
  job.numbers = sending;
  const ResultCode result = run(job, command::SendPrograms);
  // trimmed() removes the trailing space when ResultText gives nothing for the code.
  cli::out(QStringLiteral("%1 %2").arg(result).arg(ResultText(result)).trimmed());
  return result == rc::Ok ? 0 : 1;
}

int readPrograms(const QStringList& args) {
  cli::Options opt({}, {}, {});
  Job job;
  if (const int status = prepare(args, {QStringLiteral("trace"), QStringLiteral("save")}, &opt, &job)) return status;
  // Without --slots every slot up to slotCount is read.
  if (job.numbers.isEmpty())
    for (int n = 1; n <= job.slotCount; ++n) job.numbers.append(n);
  const ResultCode result = run(job, command::ReadPrograms);
  QJsonObject json = resultJson(result);
  const ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
  if (result == rc::Ok) {
    QJsonArray programs;
    for (int n : job.numbers) {
      const auto slot = static_cast<std::size_t>(n - 1);
      programs.append(QJsonObject{{QStringLiteral("slot"), n},
                                  {QStringLiteral("name"), b.names[slot].trimmed()},
                                  {QStringLiteral("steps"), stepsJson(b.steps[slot])}});
    }
    json.insert(QStringLiteral("programs"), programs);
    // With --save a failed save still prints the JSON already built, but without "saved", and
    // returns 1.
    if (opt.has(QStringLiteral("save"))) {
      const auto saved = store::ProgramStore(*job.dm).saveReceived(b, job.typeText);
      if (!saved) {
        cli::outJson(QJsonDocument(json));
        return 1;
      }
      QJsonArray names;
      for (int n : job.numbers) names.append(store::ProgramStore::receivedName(b, n - 1));
      json.insert(QStringLiteral("saved"), names);
    }
  }
  cli::outJson(QJsonDocument(json));
  return result == rc::Ok ? 0 : 1;
}

// Reads the controller's programs and compares them with the PC's. The exit status is 0 only when
// the read succeeds and no difference is found.
int comparePrograms(const QStringList& args) {
  cli::Options opt({}, {}, {});
  Job job;
  if (const int status = prepare(args, {QStringLiteral("trace")}, &opt, &job)) return status;
  if (job.numbers.isEmpty()) job.numbers = mappedSlots(job);
  if (job.numbers.isEmpty()) return cli::fail(QStringLiteral("Nie wybrałeś programów do porównania !"));
  const ResultCode result = run(job, command::ReadPrograms);
  QJsonObject json = resultJson(result);
  // Starts false, so a failed read also gives status 1.
  bool equal = false;
  if (result == rc::Ok) {
    QJsonArray differences;
    const auto found =
        store::ProgramStore(*job.dm).compare(ProgramTransferBuffer::instance(), job.controller.id, job.typeText);
    for (const auto& d : found)
      differences.append(QJsonObject{{QStringLiteral("slot"), d.slotNumber}, {QStringLiteral("text"), d.text}});
    json.insert(QStringLiteral("differences"), differences);
    equal = found.isEmpty();
  }
  cli::outJson(QJsonDocument(json));
  return equal ? 0 : 1;
}

// The usage text shared by the three verbs; read adds --save to it.
const QString kUsage =
    QStringLiteral("[--data KATALOG] --controller ID [--slots 1,3,5-7] [--device ŚCIEŻKA] [--trace]");

}  // namespace

KWZ_VERB(QStringLiteral("program send"), kUsage,
         QStringLiteral("wysyła do sterownika programy przypisane jego numerom (lub podane w --slots)"), sendPrograms);
KWZ_VERB(QStringLiteral("program read"), kUsage + QStringLiteral(" [--save]"),
         QStringLiteral("odczytuje programy sterownika (JSON); --save zapisuje je jako \"Odebrany - ...\""),
         readPrograms);
KWZ_VERB(QStringLiteral("program compare"), kUsage,
         QStringLiteral("porównuje programy sterownika z programami PC (JSON); 0 gdy zgodne"), comparePrograms);
