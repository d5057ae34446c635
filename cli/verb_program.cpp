// kwz program send|read|compare: the technological programs of one stored
// controller moved the way the program window moves them (worker thread,
// commands 19 and 9), over its port as its record says.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/programtransfer.h"
#include "link/twatekrs.h"
#include "platform/tracedport.h"
#include "store/download/controllerrecord.h"
#include "store/module/programstore.h"
#include "store/module/toolaccess.h"

namespace {

using namespace kwzlink;

const QStringList kValued = {QStringLiteral("data"), QStringLiteral("controller"), QStringLiteral("device"),
                             QStringLiteral("slots")};

// The controller, its type and the slots a verb works on.
struct Job {
  std::unique_ptr<store::TDataModule1> dm;
  CurrentController controller;
  QString typeText;  // the type table's spelling ("typ: pvx5300"), as the window stores programs
  int slotCount = 0;
  QList<int> numbers;  // program numbers 1..slotCount, ascending
};

// "1,3,5-7": program numbers in the controller. Empty list on a bad text.
QList<int> parseSlots(const QString& text, int slotCount, QString* error) {
  QList<int> out;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList range = part.trimmed().split(QLatin1Char('-'));
    bool okFrom = false, okTo = false;
    const int from = range.value(0).toInt(&okFrom);
    const int to = range.size() == 2 ? range.value(1).toInt(&okTo) : from;
    if (range.size() == 1) okTo = okFrom;
    if (range.size() > 2 || !okFrom || !okTo || from < 1 || to > slotCount || from > to) {
      *error =
          QStringLiteral("Opcja --slots: \"%1\" nie jest numerem programu 1-%2").arg(part.trimmed()).arg(slotCount);
      return {};
    }
    for (int n = from; n <= to; ++n)
      if (!out.contains(n)) out.append(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Opens the store, finds the controller and its type; an exit status (with
// the message printed) or 0.
int prepare(const QStringList& args, const QStringList& flags, cli::Options* optOut, Job* job) {
  cli::Options opt(args, kValued, flags);
  *optOut = opt;
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  if (!opt.has(QStringLiteral("controller"))) return cli::fail(QStringLiteral("podaj --controller ID"), 2);
  const auto id = opt.number(QStringLiteral("controller"), 1, std::numeric_limits<int>::max());
  if (!id) return cli::fail(opt.error(), 2);

  QString error;
  job->dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!job->dm) return cli::fail(error);
  const auto record = store::readControllerRecord(job->dm->database(), *id);
  if (!record) return cli::fail(QStringLiteral("Nie ma sterownika o numerze %1").arg(*id));
  job->controller = *record;
  const int index = TypeIndex(record->typeText);
  const ControllerType* type = index >= 0 ? &ControllerTypeTable()[static_cast<std::size_t>(index)] : nullptr;
  if (!type || type->programSlots == 0)
    return cli::fail(
        QStringLiteral("Sterownik \"%1\" (typ \"%2\") nie przyjmuje programów").arg(record->name, record->typeText));
  job->typeText = QString::fromLatin1(type->typeText);
  job->slotCount = std::min(type->programSlots, ProgramTransferBuffer::kControllerPrograms);
  if (opt.has(QStringLiteral("slots"))) {
    job->numbers = parseSlots(opt.value(QStringLiteral("slots")), job->slotCount, &error);
    if (job->numbers.isEmpty())
      return cli::fail(error.isEmpty() ? QStringLiteral("Opcja --slots: brak numerów") : error, 2);
  }

  ControllerLink& link = ControllerLink::instance();
  link.applyStationSettings(job->dm->settings());
  if (opt.has(QStringLiteral("device"))) {
    link.ports.setFactory(singleDevicePortFactory(opt.value(QStringLiteral("device"))));
    link.ports.applyRs485Settings(false, true);
  }
  platform::enableSerialTrace(opt.has(QStringLiteral("trace")));
  link.Current = *record;
  return 0;
}

// The slots whose program the PC has (what the program window shows).
QList<int> mappedSlots(Job& job) {
  QList<int> out;
  store::ProgramStore programs(*job.dm);
  for (int n = 1; n <= job.slotCount; ++n)
    if (programs.slotProgram(job.controller.id, n, job.typeText)) out.append(n);
  return out;
}

// Runs the command on a worker thread for the job's program numbers (the
// names and steps already in the buffer stay) and waits for its end.
ResultCode run(const Job& job, int command) {
  ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
  b.clearSelection();
  for (int n : job.numbers) b.select(n - 1);
  QEventLoop loop;
  const CurrentController& c = job.controller;
  auto* thread = new TWatekRs(true, nullptr, command, command, c.port, c.address, c.speed, c.protocol);
  thread->setOnTerminate([&loop] { loop.quit(); });
  thread->start(QThread::LowestPriority);
  loop.exec();
  return ControllerLink::instance().CurrentState.result;
}

QJsonObject resultJson(ResultCode result) {
  return {{QStringLiteral("result"), result}, {QStringLiteral("resultText"), ResultText(result)}};
}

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
  if (job.numbers.isEmpty()) job.numbers = mappedSlots(job);
  ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
  b.clearSelection();
  for (int n : job.numbers) b.select(n - 1);
  store::ProgramStore(*job.dm).fillForSend(b, job.controller.id, job.typeText);
  // What the PC has no program for is not sent, as in the program window.
  QList<int> sending;
  for (int n : job.numbers)
    if (b.isSelected(n - 1)) sending.append(n);
  if (sending.isEmpty()) return cli::fail(QStringLiteral("Wybierz programy do przesłania i spróbuj ponownie !"));
  job.numbers = sending;
  const ResultCode result = run(job, command::SendPrograms);
  cli::out(QStringLiteral("%1 %2").arg(result).arg(ResultText(result)).trimmed());
  return result == rc::Ok ? 0 : 1;
}

int readPrograms(const QStringList& args) {
  cli::Options opt({}, {}, {});
  Job job;
  if (const int status = prepare(args, {QStringLiteral("trace"), QStringLiteral("save")}, &opt, &job)) return status;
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

int comparePrograms(const QStringList& args) {
  cli::Options opt({}, {}, {});
  Job job;
  if (const int status = prepare(args, {QStringLiteral("trace")}, &opt, &job)) return status;
  if (job.numbers.isEmpty()) job.numbers = mappedSlots(job);
  if (job.numbers.isEmpty()) return cli::fail(QStringLiteral("Nie wybrałeś programów do porównania !"));
  const ResultCode result = run(job, command::ReadPrograms);
  QJsonObject json = resultJson(result);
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
