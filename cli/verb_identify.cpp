// kwz identify / kwz state: one controller on a serial line, identified and
// read the way the monitor does it (worker thread, commands 200 and 102).
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/controllertarget.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "link/controllerlink.h"
#include "link/controllertypes.h"
#include "link/twatekrs.h"
#include "platform/portpaths.h"
#include "platform/termiosport.h"
#include "platform/tracedport.h"

namespace {

using namespace kwzlink;

// The line settings of one run. Its defaults match the defaults prepare() gives opt.number.
struct Target {
  int port = 1;
  int address = 1;
  int speed = 9600;
  int protocol = 1;
};

// Valued options shared by identify and state. Each verb adds its own flags: trace, plus json for
// state.
const QStringList kValued = {QStringLiteral("device"), QStringLiteral("port"), QStringLiteral("addr"),
                             QStringLiteral("speed"), QStringLiteral("proto")};

// Reads the line options and points the link's port at the device. Returns
// an exit status (2) with the message printed, or 0.
int prepare(cli::Options& opt, Target* t) {
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  // Exactly one of the two is accepted; giving both or neither returns status 2.
  if (opt.has(QStringLiteral("device")) == opt.has(QStringLiteral("port")))
    return cli::fail(QStringLiteral("podaj --device ŚCIEŻKA albo --port N"), 2);
  // The fourth argument is the value used when the option is absent, so after the ok check each
  // result is dereferenced.
  const auto port = opt.number(QStringLiteral("port"), platform::kFirstPort, platform::kLastPort, 1);
  const auto address = opt.number(QStringLiteral("addr"), 0, 255, 1);
  const auto speed = opt.number(QStringLiteral("speed"), 1, 1'000'000, 9600);
  const auto protocol = opt.number(QStringLiteral("proto"), 0, 1, 1);
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  // A speed inside the range can still be refused. For example, 9600 passes, while 1234 gives
  // termiosSpeed 0 and status 2.
  if (platform::termiosSpeed(*speed) == 0)
    return cli::fail(QStringLiteral("Opcja --speed: prędkość %1 nie jest obsługiwana").arg(*speed), 2);
  *t = Target{*port, *address, *speed, *protocol};

  ControllerLink& link = ControllerLink::instance();
  if (opt.has(QStringLiteral("device")))
    link.ports.setFactory(singleDevicePortFactory(opt.value(QStringLiteral("device"))));
  // A pseudo-terminal or a USB converter switches the direction itself; the
  // driver's RS-485 mode is asked for only where the device can take it.
  link.ports.applyRs485Settings(false, true);
  platform::enableSerialTrace(opt.has(QStringLiteral("trace")));
  // Current is reset and then filled with a fixed id 1 and the parsed settings. The identity cache
  // is emptied along with it, before any command runs on the new line.
  link.Current = {};
  link.Current.id = 1;
  link.Current.port = t->port;
  link.Current.address = t->address;
  link.Current.speed = t->speed;
  link.Current.protocol = t->protocol;
  link.identityCache.clear();
  return 0;
}

// Runs one command on a worker thread for the line prepare() set up and
// waits for its end.
ResultCode runCommand(int command, std::intptr_t parameter) {
  // Every command in this file runs for the Current record that prepare() filled.
  return cli::runWorkerCommand(ControllerLink::instance().Current, command, parameter);
}

// All fields of the state record. Relay values are cast to int and statusBits becomes a
// two-element array.
QJsonObject toJson(const CurrentStateRecord& r) {
  QJsonArray relays;
  for (auto v : r.relays) relays.append(static_cast<int>(v));
  QJsonArray extra;
  for (const QString& e : r.extra) extra.append(e);
  return QJsonObject{
      {QStringLiteral("typeText"), r.typeText},
      {QStringLiteral("productId"), r.productId},
      {QStringLiteral("measuredCore"), r.measuredCore},
      {QStringLiteral("measuredChamber"), r.measuredChamber},
      {QStringLiteral("measuredHumidity"), r.measuredHumidity},
      {QStringLiteral("setCore"), r.setCore},
      {QStringLiteral("setChamber"), r.setChamber},
      {QStringLiteral("setHumidity"), r.setHumidity},
      {QStringLiteral("date"), r.date},
      {QStringLiteral("time"), r.time},
      {QStringLiteral("setCycleTime"), r.setCycleTime},
      {QStringLiteral("cycleTime"), r.cycleTime},
      {QStringLiteral("program"), r.program},
      {QStringLiteral("cycle"), r.cycle},
      {QStringLiteral("running"), r.running},
      {QStringLiteral("relays"), relays},
      {QStringLiteral("result"), r.result},
      {QStringLiteral("resultText"), ResultText(r.result)},
      {QStringLiteral("stepIndex"), r.stepIndex},
      {QStringLiteral("status"), r.status},
      {QStringLiteral("statusText"), StatusText(r.typeText, r.status)},
      {QStringLiteral("version"), r.version},
      {QStringLiteral("writePos"), r.writePos},
      {QStringLiteral("readPos"), r.readPos},
      {QStringLiteral("blockCount"), r.blockCount},
      {QStringLiteral("extraByte"), r.extraByte},
      {QStringLiteral("extra"), extra},
      // A float shown as it reads (1.5, 0.3), not as its binary neighbour.
      {QStringLiteral("delta"), QString::number(r.delta).toDouble()},
      {QStringLiteral("statusBits"), QJsonArray{r.statusBits[0], r.statusBits[1]}},
      {QStringLiteral("alarm"), r.alarm},
  };
}

// Strings are returned as they are, booleans as "tak" or "nie", and numbers through
// QString::number. Anything else is written as compact JSON of its array.
QString plain(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isBool()) return v.toBool() ? QStringLiteral("tak") : QStringLiteral("nie");
  if (v.isDouble()) return QString::number(v.toDouble());
  return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
}

int identify(const QStringList& args) {
  cli::Options opt(args, kValued, {QStringLiteral("trace")});
  Target t;
  if (const int status = prepare(opt, &t)) return status;
  // The block starts as NoAnswer with no pointer. On success the type is taken from the link's
  // TypeText, not from the block.
  IdentifyTestBlock block{nullptr, rc::NoAnswer, {}};
  const ResultCode result = runCommand(command::IdentifyTest, reinterpret_cast<std::intptr_t>(&block));
  // The failure code and its text go to standard output, and the exit status is 1.
  if (result != rc::Ok) {
    cli::out(QStringLiteral("%1 %2").arg(result).arg(ResultText(result)));
    return 1;
  }
  cli::out(ControllerLink::instance().TypeText);
  return 0;
}

int state(const QStringList& args) {
  cli::Options opt(args, kValued, {QStringLiteral("trace"), QStringLiteral("json")});
  Target t;
  if (const int status = prepare(opt, &t)) return status;
  // The state record is printed even when the command fails; the exit status then is 1.
  const ResultCode result = runCommand(command::CurrentState, 0);
  const CurrentStateRecord& r = ControllerLink::instance().CurrentState;
  const QJsonObject json = toJson(r);
  if (opt.has(QStringLiteral("json"))) {
    cli::outJson(QJsonDocument(json));
  } else {
    // QJsonObject keeps its keys sorted, so the text lines come out in alphabetical key order, not
    // in the order toJson built them.
    for (auto it = json.begin(); it != json.end(); ++it) cli::out(it.key() + QStringLiteral(": ") + plain(it.value()));
  }
  return result == rc::Ok ? 0 : 1;
}

}  // namespace

KWZ_VERB(QStringLiteral("identify"),
         QStringLiteral("(--device ŚCIEŻKA | --port N) [--addr A] [--speed 9600] [--proto 0|1] [--trace]"),
         QStringLiteral("identyfikuje sterownik i wypisuje jego typ"), identify);
KWZ_VERB(QStringLiteral("state"),
         QStringLiteral("(--device ŚCIEŻKA | --port N) [--addr A] [--speed 9600] [--proto 0|1] [--trace] [--json]"),
         QStringLiteral("identyfikuje sterownik i odczytuje jego stan bieżący"), state);
