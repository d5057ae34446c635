/*
 * Loads a plant description and a tab-separated registration list, drops memory-protocol
 * controllers, builds the simulator with every clock sped up, and serves each line on a link under
 * the given directory through server_. A background pump thread drives server_'s run loop until
 * stop_ is set, which only the destructor does. Each served controller is paired with its
 * registration row in units_. The later calls (fault injection, clearing, the download check,
 * stopRecording and compare) all walk units_, so they only make sense after start has succeeded.
 */
#include "tests/soak/stationplant.h"

#include <QDir>
#include <QFile>

#include "sim/fault.h"

namespace soak {

namespace {

// One row of the registration file, with its fields in file order.
struct Registration {
  int port = 0;
  int address = 0;
  int protocol = 0;
  QString typeText;
  QString name;
};

// port, address, protocol, type text, name; '#' starts a comment.
QList<Registration> readRegistrations(const QString& path, QString* error) {
  // On an open failure the error gets the path and Qt's reason, and an empty list comes back.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = path + QStringLiteral(": ") + f.errorString();
    return {};
  }
  QList<Registration> out;
  // Lines are split on '\n' alone, so the '\r' of a CRLF file stays on the fifth field, which the
  // append below trims.
  for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
    // Only a '#' in the first column marks a comment; "  # x" is neither blank nor a comment and
    // fails the field count.
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList f5 = line.split(QLatin1Char('\t'));
    // One bad row aborts the whole read with an empty list, so callers must test the error text:
    // an empty file also yields an empty list.
    if (f5.size() != 5) {
      *error = path + QStringLiteral(": not five fields: ") + line;
      return {};
    }
    // toInt gives 0 for non-numeric text, so a malformed port or address becomes 0 rather than an
    // error.
    out.append({f5[0].toInt(), f5[1].toInt(), f5[2].toInt(), f5[3], f5[4].trimmed()});
  }
  return out;
}

}  // namespace

// stop_ is set before joining so the run loop's predicate turns true; if start never launched the
// pump, the thread is not joinable and the join is skipped.
StationPlant::~StationPlant() {
  stop_ = true;
  if (pump_.joinable()) pump_.join();
}

// The steps run in a fixed order: load, read registrations, filter, build, serve each line, launch
// the pump. An error part-way leaves earlier lines served and their units appended, with no pump
// started.
QString StationPlant::start(const QString& plantFile, const QString& registrations, double speedUp,
                            const QString& linkDir) {
  QString error;
  std::optional<sim::PlantSpec> plant = sim::loadPlantFile(plantFile, &error);
  if (!plant) return error;
  const QList<Registration> registered = readRegistrations(registrations, &error);
  if (!error.isEmpty()) return error;

  for (sim::LineSpec& line : plant->lines) {
    QList<sim::ControllerSpec> kept;
    for (sim::ControllerSpec& c : line.controllers) {
      // These controllers never reach the simulator; only a text such as "COM2 address 5 (type,
      // memory protocol)" remains in leftOut_.
      if (c.config.protocol == sim::Protocol::Memory) {
        leftOut_ << QStringLiteral("%1 address %2 (%3, memory protocol)")
                        .arg(line.name)
                        .arg(c.config.address)
                        .arg(c.config.type);
        continue;
      }
      // The rate goes into the spec before build, the only point where the simulator takes it.
      c.config.clockRate = speedUp;
      kept.append(c);
    }
    line.controllers = kept;
  }
  simulator_.build(*plant);

  QDir().mkpath(linkDir);
  for (const auto& line : simulator_.lines()) {
    // The port is whatever follows the first three characters: "COM7" gives 7; a name of another
    // form gives 0.
    const int port = line->name().mid(3).toInt();
    for (sim::Controller* c : line->controllers()) {
      // Both port and address must match; with duplicate rows the first one wins.
      const auto reg = std::find_if(registered.begin(), registered.end(),
                                    [&](const Registration& r) { return r.port == port && r.address == c->address(); });
      // Every simulated controller must be registered, or start fails naming its line, address and
      // the registration file.
      if (reg == registered.end())
        return QStringLiteral("%1 address %2 is not in %3").arg(line->name()).arg(c->address()).arg(registrations);
      // The line and address come from the simulator; the protocol, type text and name come from
      // the registration row.
      units_.append({line->name(), port, c->address(), reg->protocol, reg->typeText, reg->name, c});
    }
    // The link path is the line's name inside linkDir, e.g. linkDir/COM7.
    error = server_.serve(*line, QDir(linkDir).filePath(line->name()));
    if (!error.isEmpty()) return error;
  }
  // The pump starts only after every line is served.
  pump_ = std::thread([this] { server_.run([this] { return stop_.load(); }); });
  return {};
}

// Pairing by index matches start, which serves lines in simulator_.lines() order.
QList<QPair<QString, QString>> StationPlant::linkPaths() const {
  QList<QPair<QString, QString>> out;
  for (int i = 0; i < server_.lineCount(); ++i)
    out.append({simulator_.lines().at(static_cast<std::size_t>(i))->name(), server_.linkPath(i)});
  return out;
}

// Needs at least one unit: with none, the range passed to uniform would be empty.
QString StationPlant::injectRandomFault(std::mt19937& rng) {
  auto uniform = [&rng](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  static const sim::FaultKind kinds[] = {sim::FaultKind::NoAnswer,  sim::FaultKind::LateAnswer,
                                         sim::FaultKind::WrongAck,  sim::FaultKind::BadCheck,
                                         sim::FaultKind::Truncated, sim::FaultKind::GarbageBefore};
  PlantUnit& u = units_[uniform(0, static_cast<int>(units_.size()) - 1)];
  sim::Fault f;
  f.kind = kinds[uniform(0, 5)];
  f.skip = uniform(0, 8);
  // Now and then a controller falls silent for a while.
  f.times = f.kind == sim::FaultKind::NoAnswer && uniform(0, 9) == 0 ? uniform(5, 15) : uniform(1, 3);
  // Half the LateAnswer faults get a delay parameter; the rest, and the kinds not named here, keep
  // Fault's default param.
  if (f.kind == sim::FaultKind::LateAnswer && uniform(0, 1) == 0) f.param = uniform(200, 3000);
  if (f.kind == sim::FaultKind::Truncated) f.param = uniform(1, 8);
  if (f.kind == sim::FaultKind::GarbageBefore) f.param = uniform(1, 12);
  u.controller->injectFault(f);
  // For example, Truncated with times 2, skip 4 and param 7 reads "<kind> x2 after 4 answers
  // (param 7): <unit name>". The parenthesis appears only for a nonzero param.
  return QStringLiteral("%1 x%2 after %3 answers%4: %5")
      .arg(sim::faultKindName(f.kind))
      .arg(f.times)
      .arg(f.skip)
      .arg(f.param ? QStringLiteral(" (param %1)").arg(f.param) : QString(), u.name);
}

void StationPlant::clearFaults() {
  for (PlantUnit& u : units_) u.controller->clearFaults();
}

// True while any controller reports its registration held.
bool StationPlant::downloadUnderWay() const {
  return std::any_of(units_.begin(), units_.end(), [](const PlantUnit& u) { return u.controller->registrationHeld(); });
}

void StationPlant::stopRecording() {
  for (PlantUnit& u : units_) {
    // The clock first: a controller between processes must not start the
    // next one in the moment between.
    u.controller->updateState([](sim::ControllerState& s) { s.clockRunning = false; });
    u.controller->process(QStringLiteral("end"));  // refused when nothing runs: fine
  }
}

UnitComparison StationPlant::compare(const PlantUnit& unit, const StoredRecords& stored) const {
  Truth truth;
  truth.processes = unit.controller->recorded();
  truth.paged = unit.controller->profile().family == sim::Family::Prefixed;
  truth.humidityZero = unit.controller->profile().ringHumidityUnused;
  // Every sample counts; then once more with those the controller has
  // overwritten allowed to be missing: the difference in missing samples
  // is what a buffer wrapped over before any download took it.
  Truth overwritten = truth;
  // The strict mask allows nothing to be missing; the second mask allows exactly the samples no
  // longer in the controller's memory.
  for (const sim::RecordedProcess& p : truth.processes) {
    truth.mayBeMissing.emplace_back(p.samples.size(), false);
    std::vector<bool> gone;
    for (const sim::RecordedSample& s : p.samples) gone.push_back(!s.inMemory);
    overwritten.mayBeMissing.push_back(std::move(gone));
  }
  UnitComparison out;
  out.strict = soak::compare(truth, stored);
  // If 5 samples are missing strictly and 2 are still missing when overwritten ones are excused,
  // then 3 were overwritten unread.
  out.overwrittenUnread = out.strict.counts.missing - soak::compare(overwritten, stored).counts.missing;
  out.storedSamples = static_cast<int>(stored.samples.size());
  return out;
}

}  // namespace soak
