// A plant over days (KWZ_SOAK_HOURS, default 72) of virtual time: six
// recording controllers of the three registration models on two lines,
// monitor-like downloads in random order at random moments, link faults,
// "Przerwij" and power cuts of the PC in the middle of them, the operator's
// and the plant's interventions in the processes between them, the
// controllers' clocks across 29 February. At the end every controller's
// stored processes and samples must be exactly what it recorded.
// KWZ_SOAK_SEED repeats a run, KWZ_SOAK_KEEP=DIR keeps the database and
// dump files it left; scripts/soak.sh runs a long one by hand.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>

#include "link/twatekrs.h"
#include "sim/program.h"
#include "tests/soak/comparison.h"
#include "tests/soak/plantfixture.h"

using sim::FaultKind;
using sim::Protocol;
namespace rc = kwzlink::rc;
namespace command = kwzlink::command;

namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
// Longer than any answer a late fault holds back.
constexpr std::int64_t kLineQuietMs = 25'000;

// 2028 is a leap year: the run crosses 29 February on the first day.
DateTime plantStart() { return DateTime::fromParts(2028, 2, 28, 9, 0).value(); }

int envInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

struct UnitSpec {
  const char* label;
  int port;
  int address;
  const char* type;
  Protocol protocol;
  double clearChance;  // of KasujBufor on a download (protocol 0 reads it)
  bool scale;
  int interval;       // minutes between samples
  int gap;            // minutes between repeated processes
  int firstSequence;  // 65533: the sequence number wraps after 65535
  int startPosition;  // ring byte or page the recording starts from (0: the firmware's own)
  int clockOffset;    // minutes the controller's clock is ahead of the plant's
  double clockRate;   // how much faster than the PC's its clock runs (and its processes)
  const char* programs[3];
};

// Ring positions a few words before the ring's end, so that the first
// process's records straddle it; the older model's pages just before page 4095.
// clang-format off
const UnitSpec kUnits[] = {
    // label                         port addr type       protocol          clear scale  int gap  seq    start           offset rate
    {"pvx5300 proto0 keep",           1,   1, "pvx5300", Protocol::Memory, 0.1, false, 1,   7,  1,     32768 - 4 * 5,  0,     1,
     {"1:120/60/40/50;180/80/72/30/2;90/75/70/0/3@12345678", "2:90/55/30/60;95/85/72/20/2@87654321", nullptr}},
    {"pvx372 proto1",                 1,   2, "pvx372",  Protocol::Block,  0.0, false, 1,   11, 1,     32768 - 4 * 2,  17,    1,
     {"3:60/50/30/40;240/82/70/25/2@11223344", "4:45/60/45/55;120/78/71/35/2;30/60/50/0/4@44332211", nullptr}},
    {"tdz6000 wrap",                  1,   3, "tdz6000", Protocol::Block,  0.0, false, 1,   9,  65533, 4093,           -23,   1,
     {"1:100/45/10/80;200/55/42/90/2", "2:60/30/8/70;150/62/50/85/2;40/70/60/80/3", nullptr}},
    {"pvx6741 proto0 clear scale",    2,   1, "pvx6741", Protocol::Memory, 0.9, true,  2,   13, 1,     32768 - 4 * 7,  41,    3,
     {"5:80/65/45/45;160/88/74/30/2@55667788", "6:50/52/35/65;110/84/72/25/2;45/70/60/0/3@88776655", nullptr}},
    {"pvx084r proto1 scale",          2,   2, "pvx084r", Protocol::Block,  0.0, true,  2,   8,  1,     32768 - 4 * 6,  -7,    6,
     {"7:150/70/50/40;90/85/73/20/2@10203040", "8:75/58/38/50;135/80/71/30/2@40302010", nullptr}},
    {"tdz6000",                       2,   3, "tdz6000", Protocol::Block,  0.0, false, 2,   15, 300,   4040,           5,     4,
     {"3:90/40/12/75;180/58/45/88/2", "4:70/35/9/72;160/66/52/86/2;30/75/64/82/3", nullptr}},
};
// clang-format on

// One download as the soak made it, for the account of what went wrong.
struct DownloadRecord {
  int unit = 0;
  int number = 0;         // of this controller's downloads, from 1
  DateTime plantTime;     // the controller's clock when it began
  QString circumstances;  // faults, "Przerwij", power cut, as made
  QString label;          // the same, short, for the summary
  int result = 0;
  bool imageRead = false;     // the data reached the PC (dump written, or every page taken)
  qint64 lastSampleRow = 0;   // the highest pro_data Lp after it
  qint64 lastProcessRow = 0;  // the highest pro_main Lp after it
};

struct Unit {
  const UnitSpec* spec = nullptr;
  sim::Controller* c = nullptr;
  int id = 0;
  bool paged = false;
  // Per recorded process and sample: in the controller's memory when a
  // download that read it began.
  std::vector<std::vector<bool>> seen;
  std::int64_t nextDownloadTick = 0;
  int cleanRequests = 40;
  std::int64_t cleanDurationMs = 2000;
  long cleanOperations = 100;
  bool restartPending = false;
  bool probeBroken = false;
  bool firstAfterRestart = false;
  int lastWritePos = 0;
  bool lastCleared = false;
  bool wrapped = false;
  QStringList eventRotation;
  int nextEvent = 0;
};

}  // namespace

class PlantSoak : public soak::PlantFixture {
 protected:
  int uniform(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

  void addUnits();
  void driveProcess(Unit& u);
  // As the monitor: the state, then the download with a copy of it.
  // `clean`: nothing injected.
  void monitorDownload(Unit& u, bool clean);
  void markSeen(Unit& u, const QList<sim::RecordedProcess>& before, const QList<sim::RecordedProcess>& after);
  QString attribution(int unit, const soak::Finding& f) const;
  const DownloadRecord* firstDownloadAfter(int unit, const DateTime& t) const;
  // The download that stored the row of a finding, or the first that could
  // have taken what it misses.
  const DownloadRecord* downloadOf(int unit, const soak::Finding& f) const;
  void report(const std::vector<soak::Comparison>& results);

  std::mt19937 rng;
  unsigned seed = 0;
  std::vector<Unit> units;
  std::vector<DownloadRecord> downloads;
  std::map<QString, int> done;  // what the soak did, counted
  int downloadsSinceCut = 0;
  int downloadsSinceInterrupt = 0;
  int faultRotation = 0;
  QList<FaultKind> faultKinds{FaultKind::NoAnswer, FaultKind::LateAnswer, FaultKind::WrongAck,
                              FaultKind::BadCheck, FaultKind::Truncated,  FaultKind::GarbageBefore};
};

void PlantSoak::addUnits() {
  for (const UnitSpec& spec : kUnits) {
    Unit u;
    u.spec = &spec;
    sim::ControllerConfig config = sim::controllerConfig(spec.address, QLatin1String(spec.type), spec.protocol);
    config.clockRate = spec.clockRate;
    // A few milliseconds to answer, as the firmware takes: every exchange
    // waits, and "Przerwij" can meet it there.
    config.replyDelayUs = 3000;
    u.c = &lineOf(spec.port).add(config);
    u.paged = u.c->profile().family == sim::Family::Prefixed;
    auto& t = *module->Tab_logger;
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), QLatin1String(spec.label));
    t.setValue(QStringLiteral("TypSterow"), u.c->profile().typeText);
    t.post();
    u.id = t.asInt(QStringLiteral("Id_numer"));

    const DateTime clockStart = plantStart().addMs(spec.clockOffset * kMinute);
    u.c->updateState([&](sim::ControllerState& s) {
      s.clock = sim::SimClock::fromDateTime(clockStart);
      s.clockRunning = true;
      s.productId = QStringLiteral("5550001%1").arg(spec.address);
      if (spec.startPosition) s.writePos = s.readPos = spec.startPosition;
    });
    sim::RecorderSettings settings;
    for (const char* text : spec.programs)
      if (text) settings.programs.append(*sim::parseProgram(QLatin1String(text), nullptr));
    settings.interval = spec.interval;
    settings.repeat = true;
    settings.gapMinutes = spec.gap;
    settings.firstSequence = spec.firstSequence;
    settings.scale = spec.scale;
    u.c->setRecorder(settings);
    EXPECT_EQ(u.c->process(QStringLiteral("start")), QString()) << spec.label;
    u.lastWritePos = spec.startPosition;
    u.nextDownloadTick = clock.tickMs() + uniform(30, 240) * kMinute;
    u.eventRotation = {QStringLiteral("pause"),      QStringLiteral("alarm"),     QStringLiteral("stop"),
                       QStringLiteral("power-fail"), QStringLiteral("probe"),     QStringLiteral("set-values"),
                       QStringLiteral("end"),        QStringLiteral("manual-end")};
    std::shuffle(u.eventRotation.begin(), u.eventRotation.end(), rng);
    units.push_back(std::move(u));
  }
}

// The operator and the plant: interventions at random moments, each kind
// in its turn so that a run of a few days meets every one of them.
void PlantSoak::driveProcess(Unit& u) {
  auto apply = [&](const QString& command, const QString& name) {
    const bool ok = u.c->process(command).isEmpty();
    if (ok) ++done[QStringLiteral("event ") + name];
    return ok;
  };
  if (u.restartPending && chance(0.45) && apply(QStringLiteral("restart"), QStringLiteral("restart")))
    u.restartPending = false;
  if (u.probeBroken && chance(0.3) && apply(QStringLiteral("probe none"), QStringLiteral("probe repaired")))
    u.probeBroken = false;
  // Taken only while nothing runs; a stopped process gives way to it.
  if (chance(0.15) && apply(QStringLiteral("manual-start"), QStringLiteral("manual-start"))) u.restartPending = false;
  if (!chance(0.12)) return;
  const QString kind = u.eventRotation[u.nextEvent];
  bool ok = false;
  if (kind == QLatin1String("pause")) {
    ok = apply(QStringLiteral("pause %1").arg(uniform(1, 9)), kind);
    u.restartPending = u.restartPending || ok;
  } else if (kind == QLatin1String("alarm")) {
    ok = apply(QStringLiteral("alarm %1").arg(uniform(1, 99)), kind);
    u.restartPending = u.restartPending || ok;
  } else if (kind == QLatin1String("stop")) {
    ok = apply(QStringLiteral("stop"), kind);
    u.restartPending = u.restartPending || ok;
  } else if (kind == QLatin1String("power-fail")) {
    ok = apply(QStringLiteral("power-fail %1").arg(uniform(1, 90)), kind);
  } else if (kind == QLatin1String("probe")) {
    static const char* const probes[] = {"chamber", "core", "both"};
    ok = apply(QStringLiteral("probe %1").arg(QLatin1String(probes[uniform(0, 2)])), kind);
    u.probeBroken = ok;
  } else if (kind == QLatin1String("set-values")) {
    ok = apply(QStringLiteral("set-values %1/%2/%3").arg(uniform(40, 95)).arg(uniform(30, 75)).arg(uniform(0, 95)),
               kind);
  } else {
    ok = apply(kind, kind);
    if (ok) u.restartPending = false;
  }
  // One the process was in no state for comes round again later.
  u.nextEvent = (u.nextEvent + 1) % static_cast<int>(u.eventRotation.size());
}

// What the download read: everything in memory when it began, and what
// was written after that and gone by its end (only the clear that follows
// the reading erases records that new), which the image had.
void PlantSoak::markSeen(Unit& u, const QList<sim::RecordedProcess>& before, const QList<sim::RecordedProcess>& after) {
  u.seen.resize(after.size());
  for (int p = 0; p < after.size(); ++p) {
    auto& seen = u.seen[p];
    const auto& samples = after[p].samples;
    seen.resize(samples.size(), false);
    const int old = p < before.size() ? static_cast<int>(before[p].samples.size()) : 0;
    for (int s = 0; s < samples.size(); ++s)
      if (s < old ? before[p].samples[s].inMemory : !samples[s].inMemory) seen[s] = true;
  }
}

void PlantSoak::monitorDownload(Unit& u, bool clean) {
  const int unit = static_cast<int>(&u - units.data());
  DownloadRecord rec;
  rec.unit = unit;
  rec.number = 1 + static_cast<int>(std::count_if(downloads.begin(), downloads.end(),
                                                  [&](const DownloadRecord& d) { return d.unit == unit; }));
  const sim::ControllerState state = u.c->state();
  rec.plantTime = state.clock.toDateTime().value_or(DateTime{});
  const QList<sim::RecordedProcess> before = u.c->recorded();
  QStringList what, label;
  if (u.firstAfterRestart) label << QStringLiteral("first after restart");

  kwzlink::CurrentController& cur = link.Current;
  cur = {};
  cur.id = u.id;
  cur.name = QLatin1String(u.spec->label);
  cur.port = u.spec->port;
  cur.address = u.spec->address;
  cur.speed = 9600;
  cur.clearBuffer = !clean && chance(u.spec->clearChance);
  cur.typeText = u.c->profile().typeText;
  cur.protocol = static_cast<int>(u.spec->protocol);
  if (cur.clearBuffer && u.spec->protocol == Protocol::Memory) what << QStringLiteral("KasujBufor");

  u.c->clearRequests();
  const std::int64_t startTick = clock.tickMs();
  const long opsBefore = power.operations();
  const kwzlink::ResultCode stateResult = runThread(command::CurrentState);
  if (stateResult != rc::Ok) {
    rec.result = stateResult;
    rec.circumstances = QStringLiteral("state read failed with %1").arg(stateResult);
    rec.label = QStringLiteral("state read failed");
    downloads.push_back(rec);
    ++done[QStringLiteral("state read failed")];
    return;
  }
  // Where the controller's buffer stands: a write position that went back
  // without a clear is a wrap.
  const int writePos = u.c->state().writePos;
  if (writePos < u.lastWritePos && !u.lastCleared) u.wrapped = true;
  u.lastWritePos = writePos;
  u.lastCleared = cur.clearBuffer && u.spec->protocol == Protocol::Memory;

  int skip = -1;
  QString fault;
  std::shared_ptr<bool> interrupted;
  bool cutArmed = false;
  if (!clean) {
    if (chance(0.4)) {
      sim::Fault f;
      f.kind = faultKinds[faultRotation++ % faultKinds.size()];
      f.skip = skip = uniform(0, std::max(0, u.cleanRequests - 1));
      f.times = chance(0.25) ? uniform(3, 10) : uniform(1, 2);
      if (f.kind == FaultKind::LateAnswer && chance(0.5)) f.param = uniform(50, 3000);
      if (f.kind == FaultKind::Truncated) f.param = uniform(1, 8);
      if (f.kind == FaultKind::GarbageBefore) f.param = uniform(1, 12);
      u.c->injectFault(f);
      what << QStringLiteral("%1 x%2 after %3 answers%4")
                  .arg(sim::faultKindName(f.kind))
                  .arg(f.times)
                  .arg(f.skip)
                  .arg(f.param ? QStringLiteral(" (param %1)").arg(f.param) : QString());
      fault = sim::faultKindName(f.kind);
      label << fault;
    }
    if (chance(0.08) || ++downloadsSinceInterrupt >= 15) {
      // After one of the answers a clean download takes, whatever the
      // transaction is doing then: reading, storing pages, closing.
      const int after = uniform(0, std::max(0, u.cleanRequests - 1));
      sim::Controller* c = u.c;
      interrupted = pressInterruptWhen([c, after] { return c->requests().size() > after; });
      what << QStringLiteral("Przerwij after %1 requests").arg(after + 1);
    }
    if (chance(0.07) || ++downloadsSinceCut >= 25) {
      const int op = uniform(1, static_cast<int>(std::max(1L, u.cleanOperations)));
      power.arm(op);
      cutArmed = true;
      what << QStringLiteral("power cut at sink operation %1").arg(op);
    }
  }

  kwzlink::CurrentStateRecord copy = link.CurrentState;
  runThread(command::Download, reinterpret_cast<std::intptr_t>(&copy));
  clock.onSleep = nullptr;
  link.InterruptRequest = false;
  const std::optional<store::DownloadOutcome> outcome = takeOutcome();
  rec.result = copy.result;
  const int answers = static_cast<int>(u.c->requests().size());
  const bool cut = power.fired();
  power.disarm();
  if (interrupted) {
    if (*interrupted) {
      label << QStringLiteral("Przerwij");
      downloadsSinceInterrupt = 0;
      ++done[QStringLiteral("Przerwij pressed")];
    } else {
      what.last() += QStringLiteral(" (after the end)");
    }
  }
  if (skip >= 0) {
    if (answers > skip)
      ++done[QStringLiteral("fault ") + fault];
    else
      what << QStringLiteral("(the fault was not reached)");
  }
  if (cutArmed && !cut) what << QStringLiteral("(the import ended before the cut)");
  if (cut) {
    label << QStringLiteral("power cut");
    downloadsSinceCut = 0;
    ++done[QStringLiteral("power cut")];
  }
  if (!clean && !interrupted && skip < 0 && !cut) {
    u.cleanRequests = std::max(1, answers);
    u.cleanDurationMs = clock.tickMs() - startTick;
    u.cleanOperations = power.operations() - opsBefore;
  }
  rec.imageRead = u.paged ? copy.result == rc::Ok : outcome && !outcome->dumpFile.isEmpty();
  if (rec.imageRead) markSeen(u, before, u.c->recorded());
  rec.circumstances = what.isEmpty() ? QStringLiteral("clean") : what.join(QStringLiteral(", "));
  rec.label = label.isEmpty() ? QStringLiteral("clean") : label.join(QLatin1Char('+'));
  u.firstAfterRestart = false;
  u.c->clearFaults();
  ++done[QStringLiteral("downloads")];
  if (copy.result != rc::Ok) ++done[QStringLiteral("downloads failed")];

  if (cut) {
    restartProgram();
    for (Unit& other : units) other.firstAfterRestart = true;
  }
  rec.lastSampleRow = module->database().scalar(QStringLiteral("SELECT MAX(Lp) FROM pro_data")).toLongLong();
  rec.lastProcessRow = module->database().scalar(QStringLiteral("SELECT MAX(Lp) FROM pro_main")).toLongLong();
  downloads.push_back(rec);
  if (skip >= 0 || interrupted) {
    // Late answers must not meet the next exchange.
    clock.sleepMs(kLineQuietMs);
    openPort(u.spec->port).discardInput();
  }
  if (cut) clock.sleepMs(uniform(1, 10) * kMinute);  // the PC starts again
}

const DownloadRecord* PlantSoak::firstDownloadAfter(int unit, const DateTime& t) const {
  for (const DownloadRecord& d : downloads)
    if (d.unit == unit && d.plantTime > t) return &d;
  return nullptr;
}

const DownloadRecord* PlantSoak::downloadOf(int unit, const soak::Finding& f) const {
  if (!f.row && !f.processRow) return firstDownloadAfter(unit, f.time);
  for (const DownloadRecord& r : downloads)
    if (f.row ? r.lastSampleRow >= *f.row : r.lastProcessRow >= *f.processRow) return &r;
  return nullptr;
}

// Which download put the row there, or the first that could have taken
// the sample; and the one before it, whose trouble it may still show.
QString PlantSoak::attribution(int unit, const soak::Finding& f) const {
  auto name = [&](const DownloadRecord* d) {
    return QStringLiteral("#%1 at %2 [%3 -> %4]")
        .arg(d->number)
        .arg(d->plantTime.dateTimeText().left(16), d->circumstances)
        .arg(d->result);
  };
  const DownloadRecord* d = downloadOf(unit, f);
  if (!d) return QStringLiteral("no download after it");
  if (d->unit != unit) return QStringLiteral("stored while downloading ") + QLatin1String(units[d->unit].spec->label);
  QString out =
      (f.row || f.processRow ? QStringLiteral("stored by ") : QStringLiteral("first download that could take it: ")) +
      name(d);
  const DownloadRecord* prev = nullptr;
  for (const DownloadRecord& r : downloads) {
    if (&r == d) break;
    if (r.unit == unit) prev = &r;
  }
  if (prev) out += QStringLiteral("; before it ") + name(prev);
  return out;
}

void PlantSoak::report(const std::vector<soak::Comparison>& results) {
  std::cout << "\nSoak seed " << seed << ": what each controller recorded against what is stored\n";
  std::printf("%-28s %6s %6s %6s %6s %5s %5s %8s %7s %7s %7s %7s %6s\n", "controller", "procs", "stored", "p.miss",
              "p.xtra", "heads", "ends", "samples", "missing", "doubled", "differ", "unrec", "lost");
  soak::Counts total;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const soak::Counts& c = results[i].counts;
    total += c;
    std::printf("%-28s %6d %6d %6d %6d %5d %5d %8d %7d %7d %7d %7d %6d\n", units[i].spec->label, c.processesRecorded,
                c.processesStored, c.processesMissing, c.processesExtra, c.headsWrong, c.endsWrong, c.samplesRecorded,
                c.missing, c.doubled, c.differing, c.unrecorded, c.lostUnread);
  }
  std::printf("%-28s %6d %6d %6d %6d %5d %5d %8d %7d %7d %7d %7d %6d\n", "all", total.processesRecorded,
              total.processesStored, total.processesMissing, total.processesExtra, total.headsWrong, total.endsWrong,
              total.samplesRecorded, total.missing, total.doubled, total.differing, total.unrecorded, total.lostUnread);
  std::cout << "(p.xtra: process rows beyond one per recorded process; unrec: stored rows nobody recorded; lost: "
               "overwritten before any download could read them)\n";

  std::cout << "\nWhat the soak did:";
  for (const auto& [what, n] : done) std::cout << "\n  " << what.toStdString() << ": " << n;
  for (const Unit& u : units)
    std::cout << "\n  a clean download of " << u.spec->label << " takes " << u.cleanDurationMs << " ms, "
              << u.cleanRequests << " answers, " << u.cleanOperations << " sink calls";
  std::cout << "\n";

  for (std::size_t i = 0; i < units.size(); ++i) {
    const soak::Comparison& r = results[i];
    if (r.counts.clean()) continue;
    std::cout << "\n"
              << units[i].spec->label << " (line " << units[i].spec->port << ", address " << units[i].spec->address
              << "):\n";
    // The differences by kind and the circumstances of the download they
    // came from: the classes the mends are after.
    std::map<QString, int> classes;
    for (const soak::Finding& f : r.findings) {
      const DownloadRecord* d = downloadOf(static_cast<int>(i), f);
      const DownloadRecord* prev = nullptr;
      for (const DownloadRecord& rec : downloads) {
        if (&rec == d) break;
        if (d && rec.unit == d->unit) prev = &rec;
      }
      const bool ofSamples = f.kind == soak::Finding::Kind::Missing || f.kind == soak::Finding::Kind::Doubled ||
                             f.kind == soak::Finding::Kind::Differing || f.kind == soak::Finding::Kind::Unrecorded;
      QString key = soak::kindName(f.kind) + (ofSamples ? QStringLiteral(" samples") : QStringLiteral(" processes")) +
                    QStringLiteral(" | ") + (d ? d->label : QStringLiteral("no download"));
      if (prev && prev->label != QLatin1String("clean")) key += QStringLiteral(" | after ") + prev->label;
      classes[key] += ofSamples ? f.count : 1;
    }
    std::cout << "  how many, of what | the circumstances of the download it comes from | of the one before it:\n";
    for (const auto& [key, n] : classes) std::cout << "    " << n << " " << key.toStdString() << "\n";
    const int shown = std::min<int>(8, static_cast<int>(r.findings.size()));
    std::cout << "  the first " << shown << " of " << r.findings.size() << " differences:\n";
    for (int k = 0; k < shown; ++k) {
      const soak::Finding& f = r.findings[k];
      std::cout << "    " << soak::kindName(f.kind).toStdString() << ": " << f.text.toStdString() << "\n      "
                << attribution(static_cast<int>(i), f).toStdString() << "\n";
    }
  }
  std::cout << std::flush;
}

TEST_F(PlantSoak, EveryControllersStoredRecordsEqualWhatItRecorded) {
  const int hours = std::max(1, envInt("KWZ_SOAK_HOURS", 72));
  seed = static_cast<unsigned>(envInt("KWZ_SOAK_SEED", 20280229));
  rng.seed(seed);
  std::cout << "Soak: " << hours << " h of plant time, seed " << seed << " (KWZ_SOAK_HOURS, KWZ_SOAK_SEED)"
            << std::endl;
  QElapsedTimer real;
  real.start();
  addUnits();
  if (HasFailure()) return;

  const std::int64_t end = clock.tickMs() + hours * kHour;
  while (clock.tickMs() < end) {
    clock.sleepMs(uniform(5, 45) * kMinute);
    std::vector<Unit*> order;
    for (Unit& u : units) order.push_back(&u);
    std::shuffle(order.begin(), order.end(), rng);
    for (Unit* u : order) driveProcess(*u);
    // Downloads of whichever controllers are due, in random order: one
    // controller's import follows another's.
    std::shuffle(order.begin(), order.end(), rng);
    for (Unit* u : order) {
      if (u->nextDownloadTick > clock.tickMs()) continue;
      monitorDownload(*u, false);
      // The next one in 1 to 10 hours of its own clock, or soon after one
      // that failed, as the monitor tries again; a fast clock is read more
      // often, so that its memory never overflows unread.
      const int plantMinutes = downloads.back().result == rc::Ok ? uniform(60, 600) : uniform(10, 60);
      u->nextDownloadTick =
          clock.tickMs() +
          std::max<std::int64_t>(5 * kMinute, std::llround(plantMinutes * kMinute / u->spec->clockRate));
      // A process that ends right after the download took its last sample.
      if (chance(0.08) && u->c->process(QStringLiteral("end")).isEmpty()) ++done[QStringLiteral("end after download")];
      if (HasFatalFailure()) return;
    }
  }

  // The plant stops: power failures are over, every process is ended and
  // the controllers' clocks stand still, so the last downloads take
  // everything there is.
  clock.sleepMs(100 * kMinute);
  for (Unit& u : units) {
    u.c->process(QStringLiteral("end"));
    u.c->updateState([](sim::ControllerState& s) { s.clockRunning = false; });
  }
  for (Unit& u : units) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      monitorDownload(u, true);
      // -1: equal read and write positions, nothing new to read.
      if (downloads.back().result == rc::Ok || downloads.back().result == rc::NothingExchanged) break;
    }
    EXPECT_TRUE(downloads.back().result == rc::Ok || downloads.back().result == rc::NothingExchanged)
        << u.spec->label << ": the last download failed with " << downloads.back().result;
  }

  // Two days and more meet every wrap, the leap day, each fault, event and
  // power cut; a shorter run is for a quick look and is not held to that.
  const bool planChecked = hours >= 48;
  std::vector<soak::Comparison> results;
  bool clean = true;
  int lost = 0;
  for (Unit& u : units) {
    soak::Truth truth;
    truth.processes = u.c->recorded();
    truth.paged = u.paged;
    // Types without a humidity probe: the PC stores 0 whatever they record.
    truth.humidityZero =
        u.c->profile().model == QLatin1String("pvx084r") || u.c->profile().model == QLatin1String("pvx093r");
    for (int p = 0; p < truth.processes.size(); ++p) {
      const auto& samples = truth.processes[p].samples;
      std::vector<bool> may(samples.size(), false);
      for (int s = 0; s < samples.size(); ++s) {
        const bool seen = p < static_cast<int>(u.seen.size()) && s < static_cast<int>(u.seen[p].size()) && u.seen[p][s];
        may[s] = !seen && !samples[s].inMemory;
      }
      truth.mayBeMissing.push_back(std::move(may));
    }
    results.push_back(soak::compare(truth, soak::readStored(module->database(), u.id, u.paged)));
    clean = clean && results.back().counts.clean();
    lost += results.back().counts.lostUnread;

    // What the run must have met to mean anything.
    EXPECT_TRUE(u.wrapped || !planChecked) << u.spec->label << ": the registration memory never wrapped";
    bool leapDay = false;
    for (const auto& p : truth.processes)
      for (const auto& s : p.samples) leapDay = leapDay || (s.time.month() == 2 && s.time.day() == 29);
    EXPECT_TRUE(leapDay || !planChecked) << u.spec->label << ": nothing recorded on 29 February";
    if (u.spec->firstSequence > 65000) {
      bool sequenceWrapped = false;
      for (int p = 1; p < truth.processes.size(); ++p)
        sequenceWrapped =
            sequenceWrapped || (truth.processes[p - 1].sequence == 65535 && truth.processes[p].sequence == 1);
      EXPECT_TRUE(sequenceWrapped || !planChecked) << u.spec->label << ": the sequence number never wrapped";
    }
  }
  report(results);
  if (const char* keep = std::getenv("KWZ_SOAK_KEEP"); keep && *keep) {
    keepFiles(QString::fromLocal8Bit(keep));
    std::cout << "The database and dump files are in " << keep << "\n";
  }
  std::printf("\n%d h of plant time took %.1f s (%.2f s an hour)\n", hours, real.elapsed() / 1000.0,
              real.elapsed() / 1000.0 / hours);
  if (planChecked) {
    for (const char* needed :
         {"power cut",        "Przerwij pressed", "fault noanswer",   "fault late",         "fault wrongack",
          "fault badcheck",   "fault truncated",  "fault garbage",    "event pause",        "event alarm",
          "event stop",       "event restart",    "event power-fail", "event probe",        "event probe repaired",
          "event set-values", "event end",        "event manual-end", "event manual-start", "end after download"})
      EXPECT_GT(done[QLatin1String(needed)], 0) << "the run never made: " << needed;
  }
  EXPECT_EQ(lost, 0) << "the plan let controllers overwrite samples before any download could read them: "
                        "download more often (seed "
                     << seed << ")";
  EXPECT_TRUE(clean) << "stored records differ from what the controllers recorded (seed " << seed
                     << "); the table and the account above say where";
}
