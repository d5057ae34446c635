/*
 * Prepares and runs program transfers for one stored controller. prepareProgramJob parses the
 * options, opens the store, checks that the controller's type takes programs, expands --slots and
 * points the process-wide ControllerLink at the controller's port. runProgramCommand relies on
 * that setup, because it does not set the current controller itself; its result is read from
 * CurrentState once the worker ends.
 */
#include "cli/programjob.h"

#include <QEventLoop>
#include <algorithm>
#include <limits>

#include "cli/output.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/programtransfer.h"
#include "link/twatekrs.h"
#include "platform/tracedport.h"
#include "store/download/controllerrecord.h"
#include "store/module/toolaccess.h"

namespace cli {

using namespace kwzlink;

namespace {

// "1,3,5-7": program numbers in the controller. Empty list on a bad text.
QList<int> parseSlots(const QString& text, int slotCount, QString* error) {
  QList<int> out;
  // Each comma-separated part is a number or a from-to range; with slotCount 8, "5-7, 3,5" yields
  // 3,5,6,7, because duplicates are skipped and the list is sorted.
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList range = part.trimmed().split(QLatin1Char('-'));
    bool okFrom = false, okTo = false;
    const int from = range.value(0).toInt(&okFrom);
    const int to = range.size() == 2 ? range.value(1).toInt(&okTo) : from;
    if (range.size() == 1) okTo = okFrom;
    // With 8 slots this rejects "0", "9", "7-5", "1-" and "1-2-3"; one bad part empties the whole
    // result.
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

}  // namespace

int prepareProgramJob(const QStringList& args, const QStringList& valued, const QStringList& flags, Options* optOut,
                      ProgramJob* job) {
  const QStringList allValued =
      QStringList{QStringLiteral("data"), QStringLiteral("controller"), QStringLiteral("device")} + valued;
  // The parsed options are copied to the caller before any check, so the caller has them even when
  // this returns an error status.
  Options opt(args, allValued, flags);
  *optOut = opt;
  if (!opt.ok()) return fail(opt.error(), 2);
  if (!opt.has(QStringLiteral("controller"))) return fail(QStringLiteral("podaj --controller ID"), 2);
  const auto id = opt.number(QStringLiteral("controller"), 1, std::numeric_limits<int>::max());
  if (!id) return fail(opt.error(), 2);

  QString error;
  job->dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!job->dm) return fail(error);
  const auto record = store::readControllerRecord(job->dm->database(), *id);
  if (!record) return fail(QStringLiteral("Nie ma sterownika o numerze %1").arg(*id));
  job->controller = *record;
  const int index = TypeIndex(record->typeText);
  // A type text the table does not know gives index -1 and is refused like a type with no program
  // slots.
  const ControllerType* type = index >= 0 ? &ControllerTypeTable()[static_cast<std::size_t>(index)] : nullptr;
  if (!type || type->programSlots == 0)
    return fail(
        QStringLiteral("Sterownik \"%1\" (typ \"%2\") nie przyjmuje programów").arg(record->name, record->typeText));
  job->typeText = QString::fromLatin1(type->typeText);
  // Capped at the transfer buffer's capacity, so --slots cannot name a program beyond what the
  // buffer holds.
  job->slotCount = std::min(type->programSlots, ProgramTransferBuffer::kControllerPrograms);
  if (opt.has(QStringLiteral("slots"))) {
    job->numbers = parseSlots(opt.value(QStringLiteral("slots")), job->slotCount, &error);
    // An empty list with no error means --slots held nothing or only commas, such as ",,".
    if (job->numbers.isEmpty()) return fail(error.isEmpty() ? QStringLiteral("Opcja --slots: brak numerów") : error, 2);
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

ResultCode runProgramCommand(const ProgramJob& job, int command) {
  QEventLoop loop;
  const CurrentController& c = job.controller;
  // The command number is passed twice, once as the command and once as the parameter word.
  auto* thread = new TWatekRs(true, nullptr, command, command, c.port, c.address, c.speed, c.protocol);
  thread->setOnTerminate([&loop] { loop.quit(); });
  thread->start(QThread::LowestPriority);
  loop.exec();
  return ControllerLink::instance().CurrentState.result;
}

QJsonObject resultJson(ResultCode result) {
  return {{QStringLiteral("result"), result}, {QStringLiteral("resultText"), ResultText(result)}};
}

}  // namespace cli
