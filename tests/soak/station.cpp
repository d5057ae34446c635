/*
 * Sets up and drives a soak-test station: an isolated folder tree with its own HOME, XDG folders
 * and runtime folder, filled by running the kwz command-line tool and writing the station files,
 * then the real wkwz started in it under /AUTOSTART and ended by SIGTERM or SIGKILL. Callers run
 * prepare (and planBackup when a backup is wanted) before start. While wkwz runs, newOperatorLines
 * reads the operator log a piece at a time, and storedSamples and storedEnd query the database in
 * dataDir. The process helpers read /proc, and once adoptOrphans has made this process a
 * subreaper, they list and end whatever a killed wkwz left behind.
 */
#include "tests/soak/station.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlQuery>
#include <optional>

#include "common/archivesettings.h"
#include "common/stationsettings.h"
#include "common/stationstate.h"
#include "store/engine/database.h"
#include "store/engine/sqlvalue.h"
#include "tests/support/testdirs.h"

namespace soak {

namespace {

// Written inside folder_ by the operator that wkwz runs when KWZ_SOAK_OPERATOR is set; read back
// by newOperatorLines.
constexpr const char* kOperatorLog = "soak-operator.log";
// wkwz's stdout and stderr together, appended across every start, so it holds the output of all
// sessions.
constexpr const char* kOutputLog = "wkwz-output.log";

// A program of this build, or of KWZ_STATION_BIN_DIR: a long run by hand
// keeps its own copies, so a rebuild meanwhile does not pull them away.
QString program(const QString& relativePath) {
  // An unset variable and an empty one both fall back to the binary of this build.
  const QString dir = qEnvironmentVariable("KWZ_STATION_BIN_DIR");
  return dir.isEmpty() ? testing_support::binary(relativePath) : dir + QLatin1Char('/') + relativePath;
}

}  // namespace

Station::Station(const QString& root) : root_(root), folder_(QDir(root).filePath(QStringLiteral("station"))) {
  const QString home = QDir(root).filePath(QStringLiteral("home"));
  const QString run = QDir(root).filePath(QStringLiteral("run"));
  // mkpath failures are not checked; a missing folder shows up later as a failing kwz or wkwz.
  for (const QString& d : {folder_, dataDir(), home + QStringLiteral("/.config"), home + QStringLiteral("/.cache"),
                           home + QStringLiteral("/.local/share"), run})
    QDir().mkpath(d);
  // XDG_RUNTIME_DIR must be owner-only (0700) under the XDG base directory rules; Qt warns about
  // any other mode.
  QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Starts from the caller's environment so PATH and the like survive, then points every per-user
  // location into root.
  env_ = QProcessEnvironment::systemEnvironment();
  env_.insert(QStringLiteral("HOME"), home);
  env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env_.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
  env_.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
  env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Drops variables that would reach a real display or switch on test modes from the caller's
  // shell; start sets the operator variables for each session.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KWZ_SCREENSHOT", "KWZ_SCREENSHOT_DELAY", "KWZ_SOAK_OPERATOR",
                           "KWZ_SOAK_OPERATOR_PAUSE", "KWZ_HOME"})
    env_.remove(QString::fromLatin1(name));
}

// Kills a running wkwz so no instance outlives the object that owns its folder.
Station::~Station() { cutPower(); }

namespace {

struct Run {
  // -1 marks a kwz that did not start or did not finish in time.
  int status = -1;
  QString out, err;
};

Run runKwz(const QProcessEnvironment& env, const QString& folder, const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(folder);
  p.start(program(QStringLiteral("cli/kwz")), args);
  // Sixty seconds to finish; on a timeout the process is killed and waited for, so the QProcess is
  // never destroyed while it still runs.
  if (!p.waitForStarted() || !p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return {-1, {}, QStringLiteral("kwz did not finish")};
  }
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

// Stops at the first failure; ids_ keeps the controllers added before it. db init must come first
// because controller add writes into that database.
QString Station::prepare(const QList<Controller>& controllers, const QList<QPair<QString, QString>>& lines,
                         int programLimitSeconds) {
  const Run init =
      runKwz(env_, folder_, {QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--data"), dataDir()});
  if (init.status != 0) return QStringLiteral("kwz db init: ") + init.err;
  for (const Controller& c : controllers) {
    const Run add =
        runKwz(env_, folder_,
               {QStringLiteral("controller"), QStringLiteral("add"), QStringLiteral("--data"), dataDir(),
                QStringLiteral("--name"), c.name, QStringLiteral("--com"), QString::number(c.port),
                QStringLiteral("--addr"), QString::number(c.address), QStringLiteral("--speed"), QStringLiteral("9600"),
                QStringLiteral("--proto"), QString::number(c.protocol), QStringLiteral("--type"), c.typeText});
    bool ok = false;
    // controller add prints the new id, so an output of "7\n" gives id 7; output that is not a
    // number fails the call even with exit status 0.
    const int id = add.out.trimmed().toInt(&ok);
    if (add.status != 0 || !ok) return QStringLiteral("kwz controller add %1: %2").arg(c.name, add.err);
    // A repeated name overwrites the earlier id; controllerId returns 0 for an unknown name.
    ids_[c.name] = id;
  }

  QString error;
  // A last run that ended properly: nothing to ask at the first start.
  StationState state;
  state.closedProperly = true;
  if (!state.save(QDir(folder_).filePath(QString::fromLatin1(StationState::kFileName)), &error)) return error;
  // A configured station has the archiver's settings.
  ArchiveSettings archive;
  archive.programDir = folder_;
  archive.archiveDir = QDir(root_).filePath(QStringLiteral("archiwum"));
  archive.daysToKeep = 365;
  archive.databaseDir = dataDir();
  archive.dataDirName = QStringLiteral("DANE");
  // The archive folder lies beside the station folder, at root/archiwum, not inside it.
  if (!archive.save(QDir(folder_).filePath(QString::fromLatin1(archfile::kFileName)), &error)) return error;

  QSettings ini(QDir(folder_).filePath(QStringLiteral("wkwz.ini")), QSettings::IniFormat);
  // Each pair becomes one key of the [Porty] group, name=path.
  for (const auto& [name, path] : lines) ini.setValue(QStringLiteral("Porty/") + name, path);
  ini.setValue(QStringLiteral("Kopia/LimitProgramuSek"), programLimitSeconds);
  ini.sync();
  // status() is only meaningful after sync has written the file.
  if (ini.status() != QSettings::NoError) return QStringLiteral("wkwz.ini could not be written");
  return {};
}

QString Station::planBackup(const BackupPlan& plan) {
  const QString path = QDir(folder_).filePath(QString::fromLatin1(StationSettings::kFileName));
  StationSettings s;
  // A missing file starts from default settings; any other load failure returns its message
  // unchanged.
  const auto loaded = s.load(path);
  if (!loaded.ok() && loaded.status != StationSettings::LoadStatus::Missing) return loaded.message;
  QString error;
  for (const auto& [offset, value] :
       std::initializer_list<std::pair<int, int>>{{StationSettings::BackupMode, 3},
                                                  {StationSettings::BackupActive, 1},
                                                  {StationSettings::BackupHour, plan.hour},
                                                  {StationSettings::BackupMinute, plan.minute},
                                                  // Its question would wait for somebody; /AUTOSTART skips it anyway.
                                                  {StationSettings::NoVerifyAfterBadEnd, 1},
                                                  {StationSettings::Autostart, 0},
                                                  {StationSettings::OpenMonitorAtNextTick, 0}})
    if (error = s.setNumber(offset, value); !error.isEmpty()) return error;
  if (error = s.setText(StationSettings::BackupDir, plan.directory); !error.isEmpty()) return error;
  if (error = s.setText(StationSettings::BackupProgram, plan.program); !error.isEmpty()) return error;
  if (error = s.setText(StationSettings::BackupParams, plan.parameters); !error.isEmpty()) return error;
  if (!s.save(path, &error)) return error;
  return {};
}

QString Station::start(int session, unsigned operatorSeed, const QString& operatorPause) {
  // Reuses the one wkwz_ QProcess, so a second start is refused until the first run has ended.
  if (running()) return QStringLiteral("wkwz still runs");
  // A copy, so the per-session variables never reach env_, which prepare's kwz runs also use.
  QProcessEnvironment env = env_;
  // Seed 42 and session 3 give "42:3".
  env.insert(QStringLiteral("KWZ_SOAK_OPERATOR"), QStringLiteral("%1:%2").arg(operatorSeed).arg(session));
  if (!operatorPause.isEmpty()) env.insert(QStringLiteral("KWZ_SOAK_OPERATOR_PAUSE"), operatorPause);
  wkwz_.setProcessEnvironment(env);
  wkwz_.setWorkingDirectory(folder_);
  const QString output = QDir(folder_).filePath(QString::fromLatin1(kOutputLog));
  wkwz_.setStandardOutputFile(output, QIODevice::Append);
  wkwz_.setStandardErrorFile(output, QIODevice::Append);
  // Nothing can block on terminal input.
  wkwz_.setStandardInputFile(QProcess::nullDevice());
  wkwz_.start(program(QStringLiteral("app/wkwz")), {QStringLiteral("/AUTOSTART")});
  if (!wkwz_.waitForStarted(10000)) return QStringLiteral("wkwz did not start: ") + wkwz_.errorString();
  return {};
}

bool Station::waitForEnd(int ms) {
  if (!running()) return true;
  // False only when wkwz is still running after `ms`.
  return wkwz_.waitForFinished(ms);
}

QString Station::howEnded() const {
  if (running()) return QStringLiteral("still running");
  // A SIGKILL from cutPower or stop shows up here as a crash.
  if (wkwz_.exitStatus() == QProcess::CrashExit) return QStringLiteral("crashed or killed");
  return QStringLiteral("exit code %1").arg(wkwz_.exitCode());
}

void Station::cutPower() {
  if (!running()) return;
  ::kill(static_cast<pid_t>(wkwz_.processId()), SIGKILL);
  // Waiting lets QProcess collect the exit, so running() turns false and howEnded can report it.
  wkwz_.waitForFinished(15000);
}

bool Station::stop(int timeoutMs) {
  // Returns false when nothing runs, the same result as a forced kill.
  if (!running()) return false;
  ::kill(static_cast<pid_t>(wkwz_.processId()), SIGTERM);
  if (wkwz_.waitForFinished(timeoutMs)) return true;
  cutPower();
  return false;
}

QList<OperatorLine> Station::newOperatorLines() {
  QList<OperatorLine> out;
  QFile f(QDir(folder_).filePath(QString::fromLatin1(kOperatorLog)));
  // A missing log returns nothing and keeps the offset, so reading resumes once the file appears.
  if (!f.open(QIODevice::ReadOnly) || !f.seek(logOffset_)) return out;
  const QByteArray bytes = f.readAll();
  logOffset_ += bytes.size();
  // pendingLog_ holds a trailing partial line until its newline arrives on a later call.
  pendingLog_ += bytes;
  qsizetype eol;
  while ((eol = pendingLog_.indexOf('\n')) >= 0) {
    const QStringList fields = QString::fromUtf8(pendingLog_.left(eol)).split(QLatin1Char('\t'));
    pendingLog_.remove(0, eol + 1);
    // Lines with fewer than three tab-separated fields are dropped; fields after the third are
    // ignored.
    if (fields.size() < 3) continue;
    OperatorLine line;
    // A time not in this exact format gives an invalid QDateTime; the line is still returned.
    line.time = QDateTime::fromString(fields[0], QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    line.tag = fields[1];
    line.text = fields[2];
    // The session number is the second space-separated word of a start line, without commas: "run
    // 3, seed 42" gives 3; a non-number gives 0. Later lines, including those of later calls,
    // carry it.
    if (line.tag == QLatin1String("start"))
      currentSession_ = fields[2].section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(',')).toInt();
    line.session = currentSession_;
    out.append(line);
  }
  return out;
}

qint64 Station::storedSamples() const {
  try {
    // Opens a fresh connection on each call; any StoreError or an invalid result gives -1.
    store::Database db(dataDir());
    const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM pro_data"));
    return n.isValid() ? n.toLongLong() : -1;
  } catch (const store::StoreError&) {
    return -1;
  }
}

std::optional<DateTime> Station::storedEnd(int controller, int sequence, const DateTime& start) const {
  try {
    store::Database db(dataDir());
    // Several rows can share controller and sequence; the first whose DataGodzina equals start
    // supplies KoniecDT.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DataGodzina, KoniecDT FROM pro_main WHERE Id_sterownika = ? AND "
                                         "NumerKolejny = ?"),
                          {controller, sequence});
    while (q.next())
      if (store::sqlvalue::timestamp(q.value(0)) == start) return store::sqlvalue::timestamp(q.value(1));
  } catch (const store::StoreError&) {
  }
  // No matching row or a store error both give nullopt.
  return std::nullopt;
}

QString Station::outputTail(int lines) const {
  QFile f(QDir(folder_).filePath(QString::fromLatin1(kOutputLog)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // A file ending in a newline leaves an empty last element, which counts as one of the `lines`.
  QStringList all = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  // The offscreen platform's note on every dialog says nothing about the run.
  all.removeIf([](const QString& l) { return l.contains(QLatin1String("does not support propagateSizeHints")); });
  // With 10 lines left and lines = 3, mid(7) returns the last three; a count above the size
  // returns them all.
  return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(QLatin1Char('\n'));
}

// ------------------------------------------------------------- processes

namespace {

// Returns nullopt when the process is gone or its stat cannot be parsed; `state`, when given,
// receives the one-letter state.
std::optional<ProcessInfo> readProcess(qint64 pid, char* state = nullptr) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = stat.readAll();
  // "pid (comm) S ppid ...": the name may hold spaces and parentheses.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  // close + 2 skips ") "; rest[0] is then the state and rest[1] the parent pid.
  const QList<QByteArray> rest = text.mid(close + 2).split(' ');
  if (rest.size() < 2) return std::nullopt;
  if (state) *state = rest[0].isEmpty() ? '?' : rest[0][0];
  ProcessInfo p;
  p.pid = pid;
  p.parent = rest[1].toLongLong();
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (cmdline.open(QIODevice::ReadOnly)) {
    QByteArray c = cmdline.readAll();
    // cmdline separates arguments with NUL; a kernel thread has none and keeps an empty command.
    c.replace('\0', ' ');
    p.command = QString::fromLocal8Bit(c).trimmed();
  }
  return p;
}

}  // namespace

QList<ProcessInfo> processes() {
  QList<ProcessInfo> out;
  // Processes that end between the listing and the read are skipped.
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    const qint64 pid = entry.toLongLong(&numeric);
    if (!numeric) continue;
    if (auto p = readProcess(pid)) out.append(*p);
  }
  return out;
}

// Breadth-first over a single snapshot: children, then their children, and so on; processes
// started after the snapshot are missed.
QList<ProcessInfo> descendantsOf(qint64 pid) {
  const QList<ProcessInfo> all = processes();
  QList<ProcessInfo> out;
  QList<qint64> parents{pid};
  while (!parents.isEmpty()) {
    const qint64 parent = parents.takeFirst();
    for (const ProcessInfo& p : all)
      if (p.parent == parent) {
        out.append(p);
        parents.append(p.pid);
      }
  }
  return out;
}

// Orphaned descendants are reparented to this process rather than to init; this must run before
// wkwz starts for adoptedOrphans to see them. The prctl result is ignored.
void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// `except` is normally wkwz's own pid, the one legitimate child.
QList<ProcessInfo> adoptedOrphans(qint64 except) {
  QList<ProcessInfo> out;
  const qint64 self = ::getpid();
  for (const ProcessInfo& p : processes()) {
    if (p.parent != self || p.pid == except) continue;
    char state = '?';
    // The return value is ignored; if the process has vanished, state stays '?' and it is still
    // listed.
    readProcess(p.pid, &state);
    // An orphan that has ended already (killed with wkwz): only reaped.
    if (state == 'Z') {
      ::waitpid(static_cast<pid_t>(p.pid), nullptr, WNOHANG);
      continue;
    }
    out.append(p);
  }
  return out;
}

// The blocking waitpid reaps the killed child so it does not linger as a zombie.
void endAdopted(qint64 pid) {
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
}

}  // namespace soak
