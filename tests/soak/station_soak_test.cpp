// The whole station for nights of real time: the real wkwz under /AUTOSTART
// (offscreen) against the demo plant, simulated in this process on
// pseudo-terminals with its clocks sped up, the monitor downloading by
// itself. Every start of wkwz is a night: the daily backup ("daily at a set
// time") is set to a minute soon after the start, so it falls due with the
// monitor open. Some nights the copy is good; on others it fails: the backup
// folder is a file, the external program exits non-zero, or it hangs past
// its time limit ([Kopia] LimitProgramuSek). Meanwhile link faults hit
// random controllers, the stand-in operator (app/soakoperator) closes and
// opens the monitor, reads with "Transmisja" (pressing "Przerwij" now and
// then), tests the connection on a line the monitor is using and saves notes
// on a running process, and the PC loses power (SIGKILL), also during a
// download or a backup. At the end the plant stops, wkwz is ended the normal
// way (SIGTERM) and every controller's stored processes and samples must be
// exactly what it recorded, none lost to a buffer that wrapped unread.
//
// Without KWZ_STATION_HOURS it is the short form CI runs: three nights (a
// good copy ended by a power cut during a download, a copy error ended the
// normal way, a hanging program), a few minutes. KWZ_STATION_HOURS=H runs H
// hours of plant time at KWZ_STATION_SPEEDUP (60 unless set: a week, 168 h,
// takes 168 minutes). KWZ_STATION_SEED repeats a run; KWZ_STATION_KEEP=DIR
// keeps the station folder; KWZ_STATION_BIN_DIR=DIR takes wkwz and kwz from
// DIR/app and DIR/cli instead of this build. scripts/station-soak.sh runs a
// long one by hand.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>

#include "link/resultcode.h"
#include "shell/runbackup.h"
#include "store/backup/foldercopy.h"
#include "store/engine/database.h"
#include "tests/soak/backupcopy.h"
#include "tests/soak/station.h"
#include "tests/soak/stationplant.h"
#include "tests/support/testdirs.h"

namespace {

using soak::OperatorLine;

// The backup minute starts at least this long after wkwz starts: the
// monitor opens at the main window's first tick, five seconds in.
constexpr qint64 kLeadMs = 9'000;
// From the start of the backup minute: the copy made or its failure told,
// a hanging program ended by its limit, downloads gone on.
constexpr qint64 kNightWindowMs = 30'000;
constexpr int kProgramLimitSeconds = 10;
constexpr int kStopTimeoutMs = 60'000;
// The process ended at the backup minute must be stored with its end by then.
constexpr qint64 kStoredWithinMs = 95'000;
// A download that ends the run: looked for this long.
constexpr qint64 kDownloadWaitMs = 15'000;
// The last downloads: the stored rows stand still this long, or equal the
// truth. An idle pvx084r is fetched only once its block count has stood for
// a minute of real time, and the stand-in operator's Transmisja and
// reopened monitor hold the monitor's reads back meanwhile: the quiet must
// outlast that minute with rounds to spare.
constexpr qint64 kSettleQuietMs = 120'000;

// What the stand-in operator must have done for a run to mean anything.
const char* const kOperatorActions[] = {"monitor closed and opened again", "Transmisja", "connection test",
                                        "notes saved"};

bool operatorDid(const QList<OperatorLine>& said, const char* act) {
  return std::any_of(said.begin(), said.end(), [act](const OperatorLine& l) {
    return l.tag == QLatin1String("action") && l.text.startsWith(QLatin1String(act));
  });
}

bool operatorDidAll(const QList<OperatorLine>& said) {
  return std::all_of(std::begin(kOperatorActions), std::end(kOperatorActions),
                     [&said](const char* act) { return operatorDid(said, act); });
}

enum class NightKind { GoodCopy, CopyError, ProgramFails, ProgramHangs };
enum class SessionEnd { CutDuringDownload, CutAtRandom, CutDuringBackup, NormalStop, Final };

QString kindText(NightKind k) {
  switch (k) {
    case NightKind::GoodCopy:
      return QStringLiteral("good copy");
    case NightKind::CopyError:
      return QStringLiteral("copy error (the backup folder is a file)");
    case NightKind::ProgramFails:
      return QStringLiteral("program exits non-zero (/bin/false)");
    case NightKind::ProgramHangs:
      return QStringLiteral("program hangs (/bin/sleep 3600)");
  }
  return {};
}

QString endText(SessionEnd e) {
  switch (e) {
    case SessionEnd::CutDuringDownload:
      return QStringLiteral("power cut during a download");
    case SessionEnd::CutAtRandom:
      return QStringLiteral("power cut at a random moment");
    case SessionEnd::CutDuringBackup:
      return QStringLiteral("power cut during the backup");
    case SessionEnd::NormalStop:
      return QStringLiteral("ended the normal way (SIGTERM), started again");
    case SessionEnd::Final:
      return QStringLiteral("the plant stopped, the last downloads, ended the normal way");
  }
  return {};
}

struct Night {
  int number = 0;
  int session = 0;
  NightKind kind = NightKind::GoodCopy;
  SessionEnd end = SessionEnd::Final;
  QDateTime due;
  QString backupDir;
  QString program;
  bool checked = false;  // false: the power went during the backup, or wkwz ended by itself
  // The process the plant ended at the backup minute, and how long after
  // its end the station had it stored with that end.
  int endedUnit = -1;
  int endedSequence = 0;
  DateTime endedStart, endedEnd;
  std::optional<qint64> endedStoredMs;
  qint64 samplesAtDue = -1;
  qint64 samplesAfter = -1;
  soak::BackupCopy copy;
  bool failureTold = false;
  bool countsAsDone = false;
  std::optional<qint64> programSeenMs;  // from the minute's start
  std::optional<qint64> programGoneMs;
  QStringList wrong;  // what went otherwise than planned
  QString howItEnded;
};

Night planned(int number, NightKind kind, SessionEnd end) {
  Night n;
  n.number = number;
  n.kind = kind;
  n.end = end;
  return n;
}

int envInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

QString sourceFile(const char* relative) { return QStringLiteral(KWZ_SOURCE_DIR "/") + QLatin1String(relative); }

}  // namespace

class StationSoak : public ::testing::Test {
 protected:
  int uniform(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

  bool live(qint64 ms, const std::function<bool()>& until = {});
  // False, the first time told in the findings, when wkwz has ended by itself.
  bool stillRunning();
  void look();
  // The soak's own account, line by line, in soak-events.log beside the station.
  void event(const QString& text);
  void readOperator();
  void startSession(Night& night);
  void runNight(Night& night);
  void judge(Night& night);
  void endSession(Night& night);
  void cutPower(const QString& how);
  bool stopNormally();
  void collectOrphans();
  void finalDownloads();
  std::vector<soak::UnitComparison> compareAll();
  QString textClass(const OperatorLine& line) const;
  void report(const std::vector<soak::UnitComparison>& results);
  void keep(const QString& target) const;

  testing_support::TempDir dir;
  std::mt19937 rng;
  unsigned seed = 0;
  bool shortForm = true;
  soak::StationPlant plant;
  std::unique_ptr<soak::Station> station;
  std::vector<Night> nights;
  int session = 0;
  int endedSession = 0;  // the last session whose own end was told
  std::map<QString, int> done;
  QList<OperatorLine> said;
  QStringList findings;  // trouble outside the nights: wkwz ending by itself, refusing to end, what outlived it
  bool faultsOn = true;
  bool plantRecording = true;  // until the plant stops for the last downloads
  qint64 nextFaultMs = 0;
  int faultMinMs = 3000, faultMaxMs = 8000;
  QElapsedTimer real;
  // The night whose external program is watched for, and when its minute began.
  Night* watched = nullptr;
  qint64 watchedFromMs = 0;
  QSet<QString> linkTexts;
};

// Runs the station for `ms` or until `until` holds. False when wkwz ended by
// itself meanwhile (told in the findings).
bool StationSoak::live(qint64 ms, const std::function<bool()>& until) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    if (until && until()) return true;
    look();
    if (!stillRunning()) return false;
    station->waitForEnd(200);
  }
  return true;
}

bool StationSoak::stillRunning() {
  if (station->running()) return true;
  readOperator();
  if (endedSession != session)
    findings << QStringLiteral("session %1: wkwz ended by itself (%2); the end of its output:\n%3")
                    .arg(session)
                    .arg(station->howEnded(), station->outputTail(15));
  endedSession = session;
  return false;
}

void StationSoak::look() {
  if (faultsOn && real.elapsed() >= nextFaultMs) {
    const QString what = plant.injectRandomFault(rng);
    event(QStringLiteral("fault ") + what);
    ++done[QStringLiteral("fault ") + what.section(QLatin1Char(' '), 0, 0)];
    nextFaultMs = real.elapsed() + uniform(faultMinMs, faultMaxMs);
  }
  readOperator();
  if (watched && station->running()) {
    bool seen = false;
    for (const soak::ProcessInfo& p : soak::descendantsOf(station->pid()))
      seen = seen || p.command.startsWith(watched->program);
    const qint64 at = real.elapsed() - watchedFromMs;
    if (seen && !watched->programSeenMs) watched->programSeenMs = at;
    if (!seen && watched->programSeenMs && !watched->programGoneMs) watched->programGoneMs = at;
  }
}

void StationSoak::readOperator() {
  for (const OperatorLine& l : station->newOperatorLines()) {
    said.append(l);
    // The stand-in has opened the notes of a running process: the process
    // ends now, so that the station stores its end while the notes are
    // being written (and must not lose it when they are saved).
    if (l.tag != QLatin1String("notes") || !plantRecording) continue;
    for (soak::PlantUnit& u : plant.units())
      if (u.name == l.text && u.controller->process(QStringLiteral("end")).isEmpty()) {
        event(QStringLiteral("the process of %1 ended while its notes are open").arg(u.name));
        ++done[QStringLiteral("process ended while its notes were open")];
      }
  }
}

void StationSoak::event(const QString& text) {
  QFile f(dir.path(QStringLiteral("soak-events.log")));
  if (f.open(QIODevice::WriteOnly | QIODevice::Append))
    f.write(
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + text + QLatin1Char('\n'))
            .toUtf8());
}

void StationSoak::startSession(Night& night) {
  night.session = ++session;
  const QString pause = shortForm ? QStringLiteral("4-9") : QStringLiteral("10-40");
  const QString error = station->start(session, seed, pause);
  ASSERT_EQ(error, QString()) << error.toStdString();
  event(QStringLiteral("session %1: wkwz /AUTOSTART started, pid %2").arg(session).arg(station->pid()));
  ++done[QStringLiteral("starts of wkwz /AUTOSTART")];
}

void StationSoak::runNight(Night& night) {
  // The next minute that leaves the monitor time to open first.
  const QDateTime soon = QDateTime::currentDateTime().addMSecs(kLeadMs);
  night.due = QDateTime(soon.date(), QTime(soon.time().hour(), soon.time().minute()));
  if (night.due < soon) night.due = night.due.addSecs(60);
  night.backupDir = dir.path(QStringLiteral("backups/night-%1").arg(night.number, 3, 10, QLatin1Char('0')));
  soak::BackupPlan plan{night.due.time().hour(), night.due.time().minute(), night.backupDir, {}, {}};
  QDir().mkpath(QFileInfo(night.backupDir).path());
  switch (night.kind) {
    case NightKind::GoodCopy:
      QDir().mkpath(night.backupDir);
      break;
    case NightKind::CopyError:
      // The run is root: a folder without write permission would not fail.
      testing_support::writeFile(night.backupDir, "a file where the backup folder should be\n");
      break;
    case NightKind::ProgramFails:
      QDir().mkpath(night.backupDir);
      plan.program = QStringLiteral("/bin/false");
      break;
    case NightKind::ProgramHangs:
      QDir().mkpath(night.backupDir);
      plan.program = QStringLiteral("/bin/sleep");
      plan.parameters = QStringLiteral("3600");
      break;
  }
  night.program = plan.program;
  const QString error = station->planBackup(plan);
  ASSERT_EQ(error, QString()) << error.toStdString();
  startSession(night);
  if (HasFatalFailure()) return;
  event(QStringLiteral("night %1: %2, the backup due at %3")
            .arg(night.number)
            .arg(kindText(night.kind), night.due.toString(QStringLiteral("hh:mm"))));

  // Faults come back once the night is over, however it ends, and the
  // chamber ended at the minute (its clock held, so that it starts no new
  // process before the station has seen it stand) goes on.
  struct NightOver {
    bool& faultsOn;
    Night*& watched;
    soak::StationPlant& plant;
    const Night& night;
    ~NightOver() {
      faultsOn = true;
      watched = nullptr;
      if (night.endedUnit >= 0)
        plant.units()[night.endedUnit].controller->updateState([](sim::ControllerState& s) { s.clockRunning = true; });
    }
  } nightOver{faultsOn, watched, plant, night};
  auto toDue = [&night] { return std::max<qint64>(0, QDateTime::currentDateTime().msecsTo(night.due)); };
  if (!live(toDue() - 5000)) return;
  // The night is judged on its own: no link faults from just before the
  // minute until the verdict.
  faultsOn = false;
  plant.clearFaults();
  if (!live(toDue())) return;
  night.samplesAtDue = station->storedSamples();
  watched = night.program.isEmpty() ? nullptr : &night;
  watchedFromMs = real.elapsed();

  if (night.end == SessionEnd::CutDuringBackup) {
    const bool alive = live(uniform(500, 8000));
    watched = nullptr;
    night.howItEnded = endText(night.end);
    if (alive) cutPower(QStringLiteral("power cut during the backup"));
    return;
  }
  // A process ends at the backup minute: there is something to download
  // while the backup runs.
  if (!live(2000)) return;
  std::vector<int> order(static_cast<std::size_t>(plant.units().size()));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), rng);
  qint64 endedAtMs = 0;
  for (int i : order) {
    soak::PlantUnit& u = plant.units()[i];
    // The pvx084r is fetched a minute after its count stands still: too late for the night.
    if (u.typeText == QLatin1String("TYP: pvx084r")) continue;
    if (!u.controller->process(QStringLiteral("end")).isEmpty()) continue;
    u.controller->updateState([](sim::ControllerState& s) { s.clockRunning = false; });
    const sim::RecordedProcess p = u.controller->recorded().last();
    night.endedUnit = i;
    night.endedSequence = p.sequence;
    night.endedStart = p.start;
    night.endedEnd = p.end.value_or(DateTime{});
    endedAtMs = real.elapsed();
    event(QStringLiteral("night %1: the process %2 of %3 ended (%4)")
              .arg(night.number)
              .arg(p.sequence)
              .arg(u.name, night.endedEnd.dateTimeText()));
    ++done[QStringLiteral("process ended at the backup minute")];
    break;
  }
  QElapsedTimer sinceLook;
  sinceLook.start();
  auto storedYet = [&]() {
    if (night.endedUnit < 0 || night.endedStoredMs) return;
    if (sinceLook.elapsed() < 2000) return;
    sinceLook.restart();
    const soak::PlantUnit& u = plant.units()[night.endedUnit];
    if (station->storedEnd(station->controllerId(u.name), night.endedSequence, night.endedStart) == night.endedEnd)
      night.endedStoredMs = real.elapsed() - endedAtMs;
  };
  bool alive = live(std::max<qint64>(0, kNightWindowMs - (real.elapsed() - watchedFromMs)), [&] {
    storedYet();
    return false;
  });
  watched = nullptr;
  // A slow download is waited for a while longer.
  if (alive && night.endedUnit >= 0 && !night.endedStoredMs)
    alive = live(std::max<qint64>(0, kStoredWithinMs - (real.elapsed() - watchedFromMs)), [&] {
      storedYet();
      return night.endedStoredMs.has_value();
    });
  if (alive) judge(night);
}

void StationSoak::judge(Night& night) {
  night.checked = true;
  readOperator();
  night.samplesAfter = station->storedSamples();
  const QString date = night.due.date().toString(QStringLiteral("yyyyMMdd"));
  night.copy = soak::findBackupCopy(night.backupDir, date);
  night.countsAsDone = store::backup::hasCopyOfDay(night.backupDir, date);
  const QString failed = shell::backupFailedText();
  for (const OperatorLine& l : said)
    if (l.session == night.session && l.time >= night.due &&
        (l.tag == QLatin1String("error") || l.tag == QLatin1String("warning") ||
         l.tag == QLatin1String("information")) &&
        l.text.contains(failed))
      night.failureTold = true;

  QStringList& wrong = night.wrong;
  if (night.endedUnit >= 0 && !night.endedStoredMs)
    wrong << QStringLiteral("the process %1 of %2, ended at the backup minute, was not stored with its end within %3 s")
                 .arg(night.endedSequence)
                 .arg(plant.units()[night.endedUnit].name)
                 .arg(kStoredWithinMs / 1000);
  if (night.kind == NightKind::GoodCopy) {
    if (!night.copy.found)
      wrong << QStringLiteral("no copy of the day (%1) with its database in the backup folder").arg(date);
    else if (!night.copy.sound())
      wrong << QStringLiteral("the copied database %1: integrity check says %2")
                   .arg(night.copy.database, night.copy.integrity);
    if (night.failureTold) wrong << QStringLiteral("a backup failure was told");
    return;
  }
  if (!night.failureTold) wrong << QStringLiteral("no backup failure was told");
  if (night.countsAsDone) wrong << QStringLiteral("a copy of the day that counts as done is in the backup folder");
  if (night.kind == NightKind::CopyError && !QFileInfo(night.backupDir).isFile())
    wrong << QStringLiteral("the file in the backup folder's place is gone");
  if (night.kind == NightKind::ProgramHangs) {
    const qint64 limitMs = kProgramLimitSeconds * 1000LL;
    if (!night.programSeenMs)
      wrong << QStringLiteral("the program was never started");
    else if (!night.programGoneMs)
      wrong << QStringLiteral("the program still ran at the end of the night (its limit: %1 s)")
                   .arg(kProgramLimitSeconds);
    else if (*night.programGoneMs - *night.programSeenMs > limitMs + 10'000)
      wrong << QStringLiteral("the program ran %1 s (its limit: %2 s)")
                   .arg((*night.programGoneMs - *night.programSeenMs) / 1000)
                   .arg(kProgramLimitSeconds);
  }
}

void StationSoak::cutPower(const QString& how) {
  event(QStringLiteral("session %1: %2").arg(session).arg(how));
  station->cutPower();
  ++done[QStringLiteral("power cut")];
  ++done[how];
  collectOrphans();
}

bool StationSoak::stopNormally() {
  event(QStringLiteral("session %1: SIGTERM").arg(session));
  const bool ended = station->stop(kStopTimeoutMs);
  event(QStringLiteral("session %1: %2").arg(session).arg(station->howEnded()));
  if (!ended)
    findings << QStringLiteral(
                    "session %1: wkwz did not end within %2 s of SIGTERM (killed); the end of its output:\n%3")
                    .arg(session)
                    .arg(kStopTimeoutMs / 1000)
                    .arg(station->outputTail(15));
  else
    ++done[QStringLiteral("normal ends (SIGTERM)")];
  collectOrphans();
  return ended;
}

// What outlived wkwz: its backup program above all.
void StationSoak::collectOrphans() {
  readOperator();
  if (soak::adoptedOrphans(0).isEmpty()) return;
  // A program told to die with wkwz may need a moment.
  station->waitForEnd(2000);
  for (const soak::ProcessInfo& p : soak::adoptedOrphans(0)) {
    findings << QStringLiteral("session %1: '%2' (pid %3) was still running after wkwz had ended; ended by the soak")
                    .arg(session)
                    .arg(p.command)
                    .arg(p.pid);
    soak::endAdopted(p.pid);
  }
}

void StationSoak::endSession(Night& night) {
  if (!station->running()) {
    night.howItEnded = QStringLiteral("wkwz had ended by itself");
    return;
  }
  night.howItEnded = endText(night.end);
  switch (night.end) {
    case SessionEnd::CutDuringDownload: {
      // A chamber's process ends, so that the monitor has a download to start.
      QList<soak::PlantUnit*> ring;
      for (soak::PlantUnit& u : plant.units())
        if (u.typeText != QLatin1String("TYP: pvx084r") && u.typeText != QLatin1String("tdz6000")) ring.append(&u);
      std::shuffle(ring.begin(), ring.end(), rng);
      for (soak::PlantUnit* u : ring)
        if (u->controller->process(QStringLiteral("end")).isEmpty()) break;
      // A download over a line without its speed takes some tens of
      // milliseconds: looked for closely.
      QElapsedTimer waited, sinceLook;
      waited.start();
      sinceLook.start();
      bool during = false;
      while (waited.elapsed() < kDownloadWaitMs && !during) {
        during = plant.downloadUnderWay();
        if (sinceLook.elapsed() >= 200) {
          sinceLook.restart();
          look();
          if (station->waitForEnd(0)) break;
        }
        QThread::msleep(2);
      }
      if (!stillRunning()) return;
      if (!during)
        night.howItEnded = QStringLiteral("power cut (no download came within %1 s)").arg(kDownloadWaitMs / 1000);
      cutPower(during ? QStringLiteral("power cut during a download") : QStringLiteral("power cut at a random moment"));
      break;
    }
    case SessionEnd::CutAtRandom:
      if (live(uniform(0, 10'000))) cutPower(QStringLiteral("power cut at a random moment"));
      break;
    case SessionEnd::NormalStop:
      if (!stopNormally()) night.howItEnded = QStringLiteral("SIGTERM, did not end in time: killed");
      break;
    case SessionEnd::CutDuringBackup:
    case SessionEnd::Final:
      break;
  }
}

std::vector<soak::UnitComparison> StationSoak::compareAll() {
  std::vector<soak::UnitComparison> out;
  store::Database db(station->dataDir());
  for (const soak::PlantUnit& u : plant.units()) {
    const bool paged = u.controller->profile().family == sim::Family::Prefixed;
    out.push_back(plant.compare(u, soak::readStored(db, station->controllerId(u.name), paged)));
  }
  return out;
}

// The plant stops; the station takes what is left, then ends the normal way.
void StationSoak::finalDownloads() {
  faultsOn = false;
  plant.clearFaults();
  plantRecording = false;
  plant.stopRecording();
  event(QStringLiteral("the plant stopped: the last downloads"));
  QElapsedTimer settle, quiet;
  settle.start();
  quiet.start();
  const qint64 capMs = shortForm ? 240'000 : 600'000;
  qint64 last = -2;
  // A short run may end before the stand-in operator's turns came round to
  // every kind of action (the monitor is reopened only after the backup
  // minute): the last session goes on until it has, within the cap.
  while (settle.elapsed() < capMs && (quiet.elapsed() < kSettleQuietMs || !operatorDidAll(said))) {
    if (!live(10'000)) break;
    bool clean = true;
    try {
      for (const soak::UnitComparison& c : compareAll()) clean = clean && c.strict.counts.clean();
    } catch (const store::StoreError&) {
      clean = false;
    }
    if (clean && operatorDidAll(said)) break;
    const qint64 now = station->storedSamples();
    if (now != last) quiet.restart();
    last = now;
  }
  done[QStringLiteral("seconds the last downloads took")] = static_cast<int>(settle.elapsed() / 1000);
  if (station->running()) stopNormally();
}

QString StationSoak::textClass(const OperatorLine& l) const {
  if (l.tag == QLatin1String("problem")) return QStringLiteral("UNEXPECTED (the stand-in's trouble)");
  if (linkTexts.contains(l.text)) return QStringLiteral("a link result");
  if (l.text.startsWith(QLatin1String("Trwa transmisja"))) return QStringLiteral("a second transaction refused");
  if (l.text.contains(shell::backupFailedText())) {
    for (const Night& n : nights)
      if (n.session == l.session && n.kind != NightKind::GoodCopy && l.time >= n.due &&
          l.time <= n.due.addMSecs(kNightWindowMs + 5000))
        return QStringLiteral("the failure of a night planned to fail");
    return QStringLiteral("UNEXPECTED (a backup failure outside a failing night)");
  }
  return QStringLiteral("UNEXPECTED");
}

void StationSoak::report(const std::vector<soak::UnitComparison>& results) {
  std::printf("\nStation soak, seed %u: what each controller recorded against what the station stored\n", seed);
  std::printf("%-20s %-5s %4s %6s %6s %8s %7s %7s %7s %7s %6s %6s %6s %5s %5s %7s\n", "controller", "line", "addr",
              "procs", "stored", "samples", "stored", "missing", "doubled", "differ", "unrec", "p.miss", "p.xtra",
              "heads", "ends", "wrapped");
  soak::Counts total;
  int totalStored = 0, totalWrapped = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const soak::PlantUnit& u = plant.units()[static_cast<qsizetype>(i)];
    const soak::Counts& c = results[i].strict.counts;
    total += c;
    totalStored += results[i].storedSamples;
    totalWrapped += results[i].overwrittenUnread;
    std::printf("%-20s %-5s %4d %6d %6d %8d %7d %7d %7d %7d %6d %6d %6d %5d %5d %7d\n", qPrintable(u.name),
                qPrintable(u.line), u.address, c.processesRecorded, c.processesStored, c.samplesRecorded,
                results[i].storedSamples, c.missing, c.doubled, c.differing, c.unrecorded, c.processesMissing,
                c.processesExtra, c.headsWrong, c.endsWrong, results[i].overwrittenUnread);
  }
  std::printf("%-20s %-5s %4s %6d %6d %8d %7d %7d %7d %7d %6d %6d %6d %5d %5d %7d\n", "all", "", "",
              total.processesRecorded, total.processesStored, total.samplesRecorded, totalStored, total.missing,
              total.doubled, total.differing, total.unrecorded, total.processesMissing, total.processesExtra,
              total.headsWrong, total.endsWrong, totalWrapped);
  std::cout << "(missing counts every recorded sample not stored; wrapped: of those, overwritten in the controller "
               "before any download took them; p.xtra: process rows beyond one per recorded process; heads: start, "
               "program or identifier wrong; ends: KoniecDT wrong)\n";
  if (!plant.leftOut().isEmpty())
    std::cout << "Left out of the plant: " << plant.leftOut().join(QStringLiteral("; ")).toStdString() << "\n";

  std::cout << "\nNights (the daily backup at its minute, the monitor open):\n";
  for (const Night& n : nights) {
    QString verdict;
    if (!n.checked)
      verdict = QStringLiteral("not judged");
    else if (n.wrong.isEmpty())
      verdict = QStringLiteral("as planned");
    else
      verdict = QStringLiteral("NOT AS PLANNED: ") + n.wrong.join(QStringLiteral("; "));
    QString details;
    if (!n.checked) details = QStringLiteral("no verdict");
    if (n.checked) {
      if (n.copy.found) details += QStringLiteral(" copy %1, integrity %2;").arg(n.copy.folder, n.copy.integrity);
      if (n.failureTold) details += QStringLiteral(" failure told;");
      if (n.programSeenMs)
        details += QStringLiteral(" program ran %1 s;")
                       .arg(n.programGoneMs ? QString::number((*n.programGoneMs - *n.programSeenMs) / 1000.0, 'f', 1)
                                            : QStringLiteral(">%1").arg((kNightWindowMs - *n.programSeenMs) / 1000));
      if (n.endedUnit >= 0)
        details +=
            QStringLiteral(" the process ended at the minute (%1) stored %2;")
                .arg(plant.units()[n.endedUnit].name,
                     n.endedStoredMs ? QStringLiteral("%1 s after its end").arg(*n.endedStoredMs / 1000.0, 0, 'f', 1)
                                     : QStringLiteral("not in time"));
      details += QStringLiteral(" stored samples %1 -> %2").arg(n.samplesAtDue).arg(n.samplesAfter);
    }
    std::printf("  #%-3d session %-3d %s  %-42s %s\n       %s; then %s\n", n.number, n.session,
                qPrintable(n.due.toString(QStringLiteral("hh:mm"))), qPrintable(kindText(n.kind)), qPrintable(verdict),
                qPrintable(details.trimmed()), qPrintable(n.howItEnded));
  }

  std::map<QString, int> acts, texts;
  for (const OperatorLine& l : said) {
    if (l.tag == QLatin1String("action"))
      ++acts[l.text.section(QLatin1Char(':'), 0, 0)];
    else if (l.tag == QLatin1String("interrupt"))
      ++acts[QStringLiteral("Przerwij/Anuluj during ") + l.text];
    else if (l.tag == QLatin1String("skipped"))
      ++acts[QStringLiteral("skipped: ") + l.text];
    else if (l.tag != QLatin1String("start") && l.tag != QLatin1String("monitor") && l.tag != QLatin1String("notes"))
      ++texts[QStringLiteral("%1 | %2: %3").arg(textClass(l), l.tag, l.text)];
  }
  std::cout << "\nWhat the soak did:";
  for (const auto& [what, n] : done) std::cout << "\n  " << what.toStdString() << ": " << n;
  std::cout << "\nThe stand-in operator:";
  for (const auto& [what, n] : acts) std::cout << "\n  " << what.toStdString() << ": " << n;
  std::cout << "\nWhat the station said (boxes and questions, answered at once):";
  for (const auto& [what, n] : texts) std::cout << "\n  " << n << " x " << what.toStdString();
  std::cout << "\n";
  if (!findings.isEmpty()) {
    std::cout << "\nTrouble outside the nights:\n";
    for (const QString& f : findings) std::cout << "  " << f.toStdString() << "\n";
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    const soak::Comparison& r = results[i].strict;
    if (r.counts.clean()) continue;
    const int shown = std::min<int>(8, static_cast<int>(r.findings.size()));
    std::cout << "\n"
              << plant.units()[static_cast<qsizetype>(i)].name.toStdString() << ": the first " << shown << " of "
              << r.findings.size() << " differences:\n";
    for (int k = 0; k < shown; ++k)
      std::cout << "  " << soak::kindName(r.findings[k].kind).toStdString() << ": " << r.findings[k].text.toStdString()
                << "\n";
  }
  std::cout << std::flush;
}

void StationSoak::keep(const QString& target) const { testing_support::copyFiles(dir.path(), target); }

TEST_F(StationSoak, TheStationStoresWhatThePlantRecordedThroughNightsFaultsAndPowerCuts) {
  const int hours = envInt("KWZ_STATION_HOURS", 0);
  const int speedUp = std::max(1, envInt("KWZ_STATION_SPEEDUP", 60));
  shortForm = hours <= 0;
  seed = static_cast<unsigned>(envInt("KWZ_STATION_SEED", static_cast<int>(std::random_device{}() % 1000000)));
  rng.seed(seed);
  const qint64 budgetMs = shortForm ? 0 : static_cast<qint64>(hours) * 3'600'000 / speedUp;
  std::cout << "Station soak: "
            << (shortForm ? std::string("the short form (three nights)")
                          : std::to_string(hours) + " h of plant time at speed-up " + std::to_string(speedUp) + " (" +
                                std::to_string(budgetMs / 60'000) + " min)")
            << ", seed " << seed << " (KWZ_STATION_HOURS, KWZ_STATION_SEED, KWZ_STATION_SPEEDUP)" << std::endl;
  real.start();
  if (!shortForm) {
    faultMinMs = 5000;
    faultMaxMs = 20000;
  }
  nextFaultMs = uniform(faultMinMs, faultMaxMs);
  for (kwzlink::ResultCode code = -1; code <= 400; ++code) linkTexts.insert(kwzlink::ResultText(code));

  soak::adoptOrphans();
  station = std::make_unique<soak::Station>(dir.path());
  const QString started = plant.start(sourceFile("scripts/demo-plant.json"), sourceFile("scripts/demo-controllers.tsv"),
                                      speedUp, QDir(station->folder()).filePath(QStringLiteral("sim")));
  ASSERT_EQ(started, QString()) << started.toStdString();
  QList<soak::Station::Controller> registered;
  for (const soak::PlantUnit& u : plant.units()) registered.append({u.name, u.port, u.address, u.protocol, u.typeText});
  const QString prepared = station->prepare(registered, plant.linkPaths(), kProgramLimitSeconds);
  ASSERT_EQ(prepared, QString()) << prepared.toStdString();

  // The nights: the short form meets one of each way a night can go wrong
  // that matters most; a long run turns through all of them.
  if (shortForm) {
    nights = {planned(1, NightKind::GoodCopy, SessionEnd::CutDuringDownload),
              planned(2, NightKind::CopyError, SessionEnd::NormalStop),
              planned(3, NightKind::ProgramHangs, SessionEnd::Final)};
    for (Night& n : nights) {
      runNight(n);
      if (HasFatalFailure()) return;
      if (n.end == SessionEnd::Final)
        n.howItEnded = endText(n.end);
      else
        endSession(n);
    }
  } else {
    std::vector<NightKind> kinds;
    while (true) {
      if (kinds.empty()) {
        kinds = {NightKind::GoodCopy, NightKind::GoodCopy, NightKind::CopyError, NightKind::ProgramFails,
                 NightKind::ProgramHangs};
        std::shuffle(kinds.begin(), kinds.end(), rng);
      }
      const NightKind kind = kinds.back();
      kinds.pop_back();
      // A night with its day takes some two minutes: the last one that fits ends the run.
      const bool last = real.elapsed() + 3 * 60'000 >= budgetMs;
      const int pick = uniform(0, 99);
      nights.push_back(planned(static_cast<int>(nights.size()) + 1, kind,
                               last        ? SessionEnd::Final
                               : pick < 35 ? SessionEnd::CutDuringDownload
                               : pick < 60 ? SessionEnd::CutAtRandom
                               : pick < 70 ? SessionEnd::CutDuringBackup
                                           : SessionEnd::NormalStop));
      Night& night = nights.back();
      runNight(night);
      if (HasFatalFailure()) return;
      if (night.end == SessionEnd::Final) {
        night.howItEnded = endText(night.end);
        break;
      }
      // The day: the monitor goes on downloading, faults come and go.
      if (station->running() && night.end != SessionEnd::CutDuringBackup) live(uniform(0, 180) * 1000LL);
      endSession(night);
      if (!station->running() && night.end == SessionEnd::CutDuringBackup) night.howItEnded = endText(night.end);
    }
  }
  // wkwz may have ended by itself in the last night: started again for the last downloads.
  if (!station->running()) {
    Night extra;
    startSession(extra);
    if (HasFatalFailure()) return;
  }
  finalDownloads();
  collectOrphans();

  const std::vector<soak::UnitComparison> results = compareAll();
  report(results);
  if (const char* target = std::getenv("KWZ_STATION_KEEP"); target && *target) {
    keep(QString::fromLocal8Bit(target));
    std::cout << "The station folder and the backups are in " << target << "\n";
  }
  std::printf("\nThe run took %.1f min of real time (seed %u)\n", real.elapsed() / 60'000.0, seed);

  for (std::size_t i = 0; i < results.size(); ++i) {
    const QString name = plant.units()[static_cast<qsizetype>(i)].name;
    EXPECT_TRUE(results[i].strict.counts.clean())
        << name.toStdString() << ": stored records differ from what it recorded (the table and the list above)";
    EXPECT_EQ(results[i].overwrittenUnread, 0)
        << name.toStdString() << ": its buffer wrapped over records no download had taken";
  }
  for (const Night& n : nights)
    EXPECT_TRUE(n.wrong.isEmpty()) << "night " << n.number << " (" << kindText(n.kind).toStdString()
                                   << "): " << n.wrong.join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(findings.isEmpty()) << findings.join(QStringLiteral("\n")).toStdString();
  QStringList unexpected;
  for (const OperatorLine& l : said)
    if (l.tag != QLatin1String("action") && l.tag != QLatin1String("interrupt") && l.tag != QLatin1String("skipped") &&
        l.tag != QLatin1String("start") && l.tag != QLatin1String("monitor") && l.tag != QLatin1String("notes") &&
        textClass(l).startsWith(QLatin1String("UNEXPECTED")))
      unexpected << QStringLiteral("session %1 %2 %3: %4")
                        .arg(l.session)
                        .arg(l.time.toString(QStringLiteral("hh:mm:ss")), l.tag, l.text);
  EXPECT_TRUE(unexpected.isEmpty()) << "the station said what it should not have:\n"
                                    << unexpected.join(QStringLiteral("\n")).toStdString();
  // What a run must have met to mean anything.
  EXPECT_GT(done[QStringLiteral("power cut")], 0) << "no power cut";
  int faults = 0;
  for (const auto& [what, n] : done)
    if (what.startsWith(QLatin1String("fault "))) faults += n;
  EXPECT_GT(faults, 0) << "no link fault injected";
  for (const char* act : kOperatorActions)
    EXPECT_TRUE(operatorDid(said, act)) << "the stand-in operator never did: " << act;
}
