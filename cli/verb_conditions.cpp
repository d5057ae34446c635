// kwz conditions send|read|compare: the cycle-condition set of one stored
// controller moved the way the program window's second page moves it
// (worker thread, commands 13 and 3): the set bound to the controller is
// sent and compared, what is read can be stored as a new set.
#include <QJsonArray>
#include <QJsonObject>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/programjob.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "link/programtransfer.h"
#include "link/twatekrs.h"
#include "store/module/conditionstore.h"

namespace {

using namespace kwzlink;
using cli::ProgramJob;
using store::ConditionStore;

// The set bound to the job's controller, or the window's warning printed.
std::optional<ConditionStore::ConditionSet> boundSet(ProgramJob& job) {
  // The store is opened on the job's data module. The first lookup maps the controller id to the
  // id of its bound set, and the second fetches that set.
  ConditionStore sets(*job.dm);
  const auto bound = sets.boundSet(job.controller.id);
  // The lookups are chained, so set() is asked only when a binding exists. A binding whose set()
  // returns nothing also falls through to the warning.
  if (const auto set = bound ? sets.set(*bound) : std::nullopt) return set;
  // The status cli::fail returns is dropped here. Callers turn the empty result into exit status
  // 1, and the controller's name is shown in upper case.
  cli::fail(QStringLiteral("Wybrany sterownik ") + job.controller.name.toUpper() +
            QStringLiteral(" nie posiada przypisanych ustawień !\r\nAnulowano wysłanie ustawień"));
  return std::nullopt;
}

// Builds one object per cycle: a 1-based cycle number, the end condition, the raw relay word and
// the numbers of its set bits. For example, relayWord 5 (bits 0 and 2) gives relays [1, 3].
QJsonArray cyclesJson(const ProgramTransferBuffer& b) {
  QJsonArray out;
  for (int c = 0; c < ProgramTransferBuffer::kCycles; ++c) {
    const auto i = static_cast<std::size_t>(c);
    QJsonArray relays;
    // Only bits 0-23 become relay numbers 1-24; higher bits show only in relayWord. The cast to
    // uint32_t makes the shift work on the unsigned pattern of the word.
    for (int r = 0; r < 24; ++r)
      if ((static_cast<std::uint32_t>(b.relayWords[i]) >> r & 1U) != 0) relays.append(r + 1);
    out.append(QJsonObject{{QStringLiteral("cycle"), c + 1},
                           {QStringLiteral("endCondition"), b.endConditions[i]},
                           {QStringLiteral("relayWord"), b.relayWords[i]},
                           {QStringLiteral("relays"), relays}});
  }
  return out;
}

int sendConditions(const QStringList& args) {
  // An empty Options, filled in by prepareProgramJob together with the job. A non-zero status from
  // it ends the verb with that status.
  cli::Options opt({}, {}, {});
  ProgramJob job;
  if (const int status = cli::prepareProgramJob(args, {}, {QStringLiteral("trace")}, &opt, &job)) return status;
  const auto set = boundSet(job);
  if (!set) return 1;
  // The command gets no block of its own, so the bound set is copied into the shared transfer
  // buffer before the send.
  ConditionStore::load(*set, ProgramTransferBuffer::instance());
  const ResultCode result = cli::runProgramCommand(job, command::SendConditions);
  // The JSON holds the result and the set's name. Exit status is 0 only for rc::Ok.
  QJsonObject json = cli::resultJson(result);
  json.insert(QStringLiteral("set"), set->name);
  cli::outJson(QJsonDocument(json));
  return result == rc::Ok ? 0 : 1;
}

int readConditions(const QStringList& args) {
  cli::Options opt({}, {}, {});
  ProgramJob job;
  if (const int status =
          cli::prepareProgramJob(args, {}, {QStringLiteral("trace"), QStringLiteral("save")}, &opt, &job))
    return status;
  // Reading accepts --save besides --trace. The read fills the same shared buffer that is turned
  // into JSON below.
  const ResultCode result = cli::runProgramCommand(job, command::ReadConditions);
  QJsonObject json = cli::resultJson(result);
  if (result == rc::Ok) {
    const ProgramTransferBuffer& b = ProgramTransferBuffer::instance();
    json.insert(QStringLiteral("cycles"), cyclesJson(b));
    if (opt.has(QStringLiteral("save"))) {
      const DateTime now = Clock::current().now();
      // The stored name is the current date and time after the prefix, date and time joined by one
      // space.
      const QString name = QStringLiteral("Odebrany ") + now.dateText() + QLatin1Char(' ') + now.timeText();
      try {
        ConditionStore(*job.dm).saveReceived(b, job.typeText, name);
      } catch (const store::StoreError& e) {
        cli::outJson(QJsonDocument(json));
        return cli::fail(e.text());
      }
      json.insert(QStringLiteral("saved"), name);
    }
  }
  // A failed read prints the result JSON without cycles and exits 1.
  cli::outJson(QJsonDocument(json));
  return result == rc::Ok ? 0 : 1;
}

int compareConditions(const QStringList& args) {
  cli::Options opt({}, {}, {});
  ProgramJob job;
  if (const int status = cli::prepareProgramJob(args, {}, {QStringLiteral("trace")}, &opt, &job)) return status;
  const auto set = boundSet(job);
  if (!set) return 1;
  // Comparing never sends anything: it reads the controller's conditions into the shared buffer
  // and compares them with the bound set.
  const ResultCode result = cli::runProgramCommand(job, command::ReadConditions);
  QJsonObject json = cli::resultJson(result);
  json.insert(QStringLiteral("set"), set->name);
  // equal stays false when the read fails, so a failed read and a found difference both exit 1.
  bool equal = false;
  if (result == rc::Ok) {
    QJsonArray differences;
    const auto found = ConditionStore::compare(ProgramTransferBuffer::instance(), *set);
    // Each difference is listed by cycle and kind. Any kind other than Relays is reported as
    // "endCondition".
    for (const auto& d : found)
      differences.append(QJsonObject{
          {QStringLiteral("cycle"), d.cycle},
          {QStringLiteral("kind"),
           d.kind == ConditionStore::Difference::Relays ? QStringLiteral("relays") : QStringLiteral("endCondition")}});
    json.insert(QStringLiteral("differences"), differences);
    equal = found.isEmpty();
  }
  cli::outJson(QJsonDocument(json));
  return equal ? 0 : 1;
}

// The shared usage text; "conditions read" appends " [--save]" to it.
const QString kUsage = QStringLiteral("[--data KATALOG] --controller ID [--device ŚCIEŻKA] [--trace]");

}  // namespace

KWZ_VERB(QStringLiteral("conditions send"), kUsage,
         QStringLiteral("wysyła do sterownika przypisane mu ustawienia warunków końca cykli i przekaźników (JSON)"),
         sendConditions);
KWZ_VERB(QStringLiteral("conditions read"), kUsage + QStringLiteral(" [--save]"),
         QStringLiteral("odczytuje warunki końca cykli i przekaźniki sterownika (JSON); --save zapisuje je jako "
                        "\"Odebrany ...\""),
         readConditions);
KWZ_VERB(QStringLiteral("conditions compare"), kUsage,
         QStringLiteral("porównuje ustawienia sterownika z przypisanymi mu na PC (JSON); 0 gdy zgodne"),
         compareConditions);
