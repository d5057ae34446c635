// kwz setup read|send|compare: a controller's setup read into the PC's
// record, the PC's record sent to it, or the two compared, the way the setup
// editor does it (worker thread, commands 104 and 105).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/controllertarget.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "link/controllertypes.h"
#include "link/maintenance.h"
#include "link/twatekrs.h"
#include "store/setup/setupfunctions.h"
#include "store/setup/setuprecord.h"

namespace {

using namespace kwzlink;

constexpr int kDifferent = 3;

// The function's id in the description tables, for a function the type's
// set shows; nothing otherwise.
std::optional<int> describedId(const store::SetupFunctionSet& set, int n) {
  if (set.firstId < 0 || n >= set.count) return std::nullopt;
  return set.firstId + n;
}

QJsonObject functionJson(const store::SetupFunctions& functions, const store::SetupFunctionSet& set, int n, int value) {
  QJsonObject o{{QStringLiteral("function"), n}, {QStringLiteral("value"), value}};
  if (const auto id = describedId(set, n)) {
    o.insert(QStringLiteral("name"), functions.name(*id).value_or(QString()));
    o.insert(QStringLiteral("text"), functions.valueText(*id, value).trimmed());
  }
  return o;
}

struct SetupVerb {
  cli::ControllerTarget target;
  store::SetupFunctions functions;
  store::SetupFunctionSet set;
  // The setup table on the controller's record (one made when it had none).
  store::Dataset* setup = nullptr;
};

std::optional<SetupVerb> open(const QStringList& args, int* status) {
  cli::Options opt(args, cli::controllerValuedOptions(), cli::controllerFlags());
  auto target = cli::openControllerTarget(opt, status);
  if (!target) return std::nullopt;
  SetupVerb v{std::move(*target), {}, {}, nullptr};
  v.functions = store::SetupFunctions::load(v.target.dm->database());
  v.set = store::setupFunctionSet(TypeIndex(v.target.record.typeText));
  v.setup = v.target.dm->Tab_Setup.get();
  store::locateSetupRecord(*v.setup, v.target.record.id);
  return v;
}

ResultCode readFromController(SetupVerb& v, SetupTransfer& read) {
  return cli::runWorkerCommand(v.target.record, command::ReadSetup, reinterpret_cast<std::intptr_t>(&read));
}

QJsonObject header(const SetupVerb& v, ResultCode result) {
  return {{QStringLiteral("controller"), v.target.record.id},
          {QStringLiteral("name"), v.target.record.name},
          {QStringLiteral("type"), v.target.record.typeText},
          {QStringLiteral("result"), result},
          {QStringLiteral("resultText"), ResultText(result)}};
}

int setupRead(const QStringList& args) {
  int status = 0;
  auto v = open(args, &status);
  if (!v) return status;
  SetupTransfer read;
  const ResultCode result = readFromController(*v, read);
  QJsonObject json = header(*v, result);
  if (result == rc::Ok) {
    // Kept in the controller's record on the PC, as the editor keeps a
    // read it is told to save: the functions that travel, nothing else.
    store::Dataset& t = *v->setup;
    store::takeReadSetup(t, read);
    t.post();
    const store::SetupValues stored = store::setupValues(t);
    QJsonArray functions;
    for (int n = 0; n < SetupTransfer::kTravelling; ++n)
      functions.append(functionJson(v->functions, v->set, n, stored[static_cast<std::size_t>(n)]));
    json.insert(QStringLiteral("functions"), functions);
  }
  cli::outJson(QJsonDocument(json));
  return result == rc::Ok ? 0 : 1;
}

int setupSend(const QStringList& args) {
  int status = 0;
  auto v = open(args, &status);
  if (!v) return status;
  store::Dataset& t = *v->setup;
  // Nobody is here to be asked: a record never read nor edited holds only
  // the zeros it was made with, and goes nowhere.
  if (!store::setupFilled(t))
    return cli::fail(QStringLiteral("Setup sterownika %1 na PC nie był odczytany ani zmieniany: nie został wysłany")
                         .arg(v->target.record.name));
  SetupTransfer sent = store::transferOf(store::setupValues(t));
  const ResultCode result =
      cli::runWorkerCommand(v->target.record, command::SendSetup, reinterpret_cast<std::intptr_t>(&sent));
  if (result == rc::Ok) {
    t.edit();
    t.setDateTime(QStringLiteral("DATA_WYSL"), Clock::current().now());
    t.post();
  }
  cli::out(cli::resultLine(result));
  return result == rc::Ok ? 0 : 1;
}

int setupCompare(const QStringList& args) {
  int status = 0;
  auto v = open(args, &status);
  if (!v) return status;
  const store::SetupValues pc = store::setupValues(*v->setup);
  SetupTransfer read;
  const ResultCode result = readFromController(*v, read);
  QJsonObject json = header(*v, result);
  if (result != rc::Ok) {
    cli::outJson(QJsonDocument(json));
    return 1;
  }
  const QList<store::SetupDifference> differences = store::compareSetup(pc, read);
  QJsonArray list;
  for (const store::SetupDifference& d : differences) {
    QJsonObject o{{QStringLiteral("function"), d.function},
                  {QStringLiteral("controller"), d.controller},
                  {QStringLiteral("pc"), d.pc}};
    if (const auto id = describedId(v->set, d.function))
      o.insert(QStringLiteral("name"), v->functions.name(*id).value_or(QString()));
    list.append(o);
  }
  json.insert(QStringLiteral("equal"), differences.isEmpty());
  json.insert(QStringLiteral("differences"), list);
  cli::outJson(QJsonDocument(json));
  return differences.isEmpty() ? 0 : kDifferent;
}

const QString kUsage = QStringLiteral("[--data KATALOG] --controller ID [--device ŚCIEŻKA] [--trace]");

}  // namespace

KWZ_VERB(QStringLiteral("setup read"), kUsage,
         QStringLiteral("odczytuje setup sterownika (F00-F59) i zapisuje go na PC; wypisuje JSON"), setupRead);
KWZ_VERB(QStringLiteral("setup send"), kUsage, QStringLiteral("wysyła do sterownika setup zapisany na PC (F00-F59)"),
         setupSend);
KWZ_VERB(QStringLiteral("setup compare"), kUsage,
         QStringLiteral("porównuje setup na PC i w sterowniku (F00-F59); JSON, status 3 gdy się różnią"), setupCompare);
