/*
 * Simulates the process a controller runs, one whole minute at a time: text commands are parsed
 * into ProcessCommand values, apply() changes the phase (Idle, Running, Paused, Stopped,
 * PoweredOff), and step() advances cycles while physics() moves the measured values toward their
 * targets with a first-order lag. Starts, cycle changes, interruptions, samples and ends are
 * reported to the shared Recording, each with a ProcessMoment snapshot. catchUp() must bring the
 * engine up to the clock before any change, and apply() does this itself, so every action is dated
 * at the last minute run. show() only reads the state and copies it onto the panel's
 * ControllerState.
 */
#include "sim/processengine.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// One minute in milliseconds, the engine's only unit of time.
constexpr std::int64_t kMinuteMs = 60'000;
// Longer than any process: a clock that jumps further only moves time on.
constexpr std::int64_t kLongestCatchUpMinutes = 60 * 24 * 100;

// Rounds down to the whole minute, negative times included: the double modulo keeps the remainder
// in 0..59999, so 90000 gives 60000 and -30000 gives -60000.
DateTime floorMinute(const DateTime& t) {
  return DateTime::fromMs(t.ms() - ((t.ms() % kMinuteMs) + kMinuteMs) % kMinuteMs);
}

// Exact first-order response over `minutes`: with value 20, target 80, lag 4 and one minute, 1 -
// exp(-0.25) ≈ 0.221, giving about 33.3. A lag of zero or less jumps straight to the target.
double approach(double value, double target, double lagMinutes, double minutes) {
  if (lagMinutes <= 0) return target;
  return value + (target - value) * (1.0 - std::exp(-minutes / lagMinutes));
}

}  // namespace

// The first word is the verb, matched without regard to case, and the second is its argument. On
// failure nullopt is returned, and the reason is written only when errorText is not null.
std::optional<ProcessCommand> parseProcessCommand(const QString& text, QString* errorText) {
  const QStringList words = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  auto fail = [&](const QString& why) -> std::optional<ProcessCommand> {
    if (errorText) *errorText = why;
    return std::nullopt;
  };
  if (words.isEmpty()) return fail(QStringLiteral("brak polecenia procesu"));
  const QString verb = words[0].toLower();
  const QString arg = words.value(1);
  // A missing argument yields the fallback, so a verb whose fallback is empty fails without its
  // number. A non-numeric or out-of-range argument also fails.
  auto numberArg = [&](int min, int max, std::optional<int> fallback) -> std::optional<int> {
    if (arg.isEmpty()) return fallback;
    bool ok = false;
    const int v = arg.toInt(&ok);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
  };
  ProcessCommand c;
  struct Simple {
    const char* name;
    ProcessAction action;
    int min, max;
    std::optional<int> fallback;  // empty: the number is required
  };
  // Verbs that take no number have range 0..0, so only a lone "0" argument is accepted. A start
  // fallback of 0 means the next program in the list, while "start 0" itself is outside 1..63 and
  // rejected.
  static const Simple simple[] = {
      {"start", ProcessAction::Start, 1, 63, 0},
      {"manual-start", ProcessAction::ManualStart, 1, 63, 0},
      {"pause", ProcessAction::Pause, 1, 255, 1},
      {"alarm", ProcessAction::Alarm, 1, 99, std::nullopt},
      {"restart", ProcessAction::Restart, 0, 0, 0},
      {"stop", ProcessAction::Stop, 0, 0, 0},
      {"end", ProcessAction::End, 0, 0, 0},
      {"manual-end", ProcessAction::ManualEnd, 0, 0, 0},
      {"power-fail", ProcessAction::PowerFailure, 1, 100000, std::nullopt},
  };
  for (const Simple& s : simple) {
    if (verb != QLatin1String(s.name)) continue;
    const auto n = numberArg(s.min, s.max, s.fallback);
    // More than one argument is an error for every verb in the table.
    if (!n || words.size() > 2) return fail(QStringLiteral("złe polecenie procesu: %1").arg(text.trimmed()));
    c.action = s.action;
    c.number = *n;
    return c;
  }
  // Chamber and core may be 0..511 and humidity 0..100. `ok` carries both the toInt result and the
  // range check, so the loop stops at the first bad field.
  if (verb == QLatin1String("set-values")) {
    const QStringList v = arg.split(QLatin1Char('/'));
    bool ok = v.size() == 3 && words.size() == 2;
    for (int i = 0; ok && i < 3; ++i) {
      c.values[i] = v[i].toInt(&ok);
      ok = ok && c.values[i] >= 0 && c.values[i] <= (i == 2 ? 100 : 511);
    }
    if (!ok) return fail(QStringLiteral("oczekiwano set-values KOMORA/BATON/WILGOTNOŚĆ"));
    c.action = ProcessAction::SetValues;
    return c;
  }
  // The position in this list becomes the fault bits: none 0, chamber 1, core 2, both 3.
  if (verb == QLatin1String("probe")) {
    static const QStringList names{QStringLiteral("none"), QStringLiteral("chamber"), QStringLiteral("core"),
                                   QStringLiteral("both")};
    const auto i = names.indexOf(arg.toLower());
    if (i < 0 || words.size() != 2) return fail(QStringLiteral("oczekiwano probe none|chamber|core|both"));
    c.action = ProcessAction::ProbeFault;
    c.number = static_cast<int>(i);
    return c;
  }
  return fail(QStringLiteral("nieznane polecenie procesu %1").arg(verb));
}

QString processCommandsHelp() {
  return QStringLiteral(
      "  start [N] | manual-start [N]   początek procesu programu N (domyślnie następnego z listy)\n"
      "  pause [PRZYCZYNA]              pauza (bajt szczegółu, domyślnie 1)\n"
      "  alarm N                        alarm N (1..99): proces staje w pauzie\n"
      "  restart                        uruchomienie po pauzie, alarmie albo STOP\n"
      "  stop                           STOP (proces można uruchomić ponownie)\n"
      "  end | manual-end               koniec procesu (zwykły albo ręczny)\n"
      "  power-fail MIN                 zanik zasilania na MIN minut\n"
      "  set-values K/B/W               nowe wartości zadane bieżącego cyklu\n"
      "  probe none|chamber|core|both   uszkodzony czujnik (brak odczytu)\n");
}

// All measured values begin at ambient, and the first sequence number is held within 1..65535.
ProcessEngine::ProcessEngine(RecorderSettings settings, Recording& recording, QString productId)
    : settings_(std::move(settings)),
      recording_(recording),
      nextSequence_(std::clamp(settings_.firstSequence, 1, 0xFFFF)),
      defaultProduct_(std::move(productId)),
      chamber_(settings_.ambient),
      core_(settings_.ambient),
      smoke_(settings_.ambient),
      humidity_(settings_.ambientHumidity) {
  // The sample interval is held within 1..255 minutes, whatever the settings hold.
  settings_.interval = std::clamp(settings_.interval, 1, 255);
}

// The first call only records the current minute and, with autoStart and at least one program,
// starts the first program at once; no minute is stepped. Later calls step each whole minute after
// last_ up to the floored `now`.
void ProcessEngine::catchUp(const DateTime& now) {
  const DateTime target = floorMinute(now);
  if (!last_) {
    last_ = target;
    if (settings_.autoStart && !settings_.programs.isEmpty()) nextAutoStart_ = target;
    autoStartIfDue(target);
    return;
  }
  // A clock that stayed in the same minute or went back does nothing, so last_ never moves
  // backward.
  if (target <= *last_) return;
  // A jump longer than the cap steps only its last kLongestCatchUpMinutes minutes: a 200-day jump
  // runs 144000 steps ending at the target.
  if ((target.ms() - last_->ms()) / kMinuteMs > kLongestCatchUpMinutes)
    last_ = target.addMs(-kLongestCatchUpMinutes * kMinuteMs);
  while (*last_ < target) {
    last_ = last_->addMs(kMinuteMs);
    step(*last_);
  }
}

// Valid only while programIndex_ and cycleIndex_ point inside the settings.
const CycleSpec& ProcessEngine::cycleSpec() const { return settings_.programs[programIndex_].cycles[cycleIndex_]; }

// Heating happens only while Running; in every other phase the chamber, smoke and humidity drift
// to ambient. The chamber is updated first, so the core follows the chamber's new value.
void ProcessEngine::physics(double minutes) {
  const bool heating = phase_ == Phase::Running;
  const double chamberTarget = heating ? set_.chamber : settings_.ambient;
  chamber_ = approach(chamber_, chamberTarget, settings_.chamberLag, minutes);
  core_ = approach(core_, chamber_, settings_.coreLag, minutes);
  humidity_ = approach(humidity_, heating ? set_.humidity : settings_.ambientHumidity, settings_.humidityLag, minutes);
  // The smoke generator runs a little above the chamber while heating.
  smoke_ = approach(smoke_, heating ? set_.chamber + 15.0 : settings_.ambient, settings_.chamberLag, minutes);
}

// A snapshot for the Recording; the program number is 0 while no process is open, and humidity is
// rounded to a whole percent.
ProcessMoment ProcessEngine::moment(const DateTime& at) const {
  ProcessMoment m;
  m.time = at;
  m.sequence = sequence_;
  m.productId = productId_;
  m.program = processOpen() ? settings_.programs[programIndex_].number : 0;
  m.interval = settings_.interval;
  m.cycle = cycleIndex_ + 1;
  m.phase = set_.phase;
  m.setChamber = set_.chamber;
  m.setCore = set_.core;
  m.setHumidity = set_.humidity;
  m.setMinutes = set_.minutes;
  m.elapsedMinutes = elapsed_;
  m.chamber = chamber_;
  m.core = core_;
  m.smoke = smoke_;
  m.humidity = static_cast<int>(std::lround(humidity_));
  m.chamberMissing = chamberBroken_;
  m.coreMissing = coreBroken_;
  m.paused = phase_ == Phase::Paused;
  m.alarm = alarm_;
  return m;
}

// Samples only an open process that is Running or Paused; the Recording decides whether this
// minute is due.
void ProcessEngine::sampleIfDue(const DateTime& at) {
  if (phase_ != Phase::Running && phase_ != Phase::Paused) return;
  const ProcessMoment m = moment(at);
  if (recording_.sampleDue(m)) recording_.sample(m);
}

// Records the end with its event code and returns to Idle. With repeat on, the next program wraps
// around the list (index 2 of 3 goes to 0) and starts `gapMinutes` later, a negative gap counting
// as zero.
void ProcessEngine::finish(const DateTime& at, int event) {
  recording_.ended(moment(at), event);
  phase_ = Phase::Idle;
  alarm_ = 0;
  if (settings_.repeat && !settings_.programs.isEmpty()) {
    nextProgramIndex_ = (programIndex_ + 1) % static_cast<int>(settings_.programs.size());
    nextAutoStart_ = at.addMs(std::int64_t{std::max(0, settings_.gapMinutes)} * kMinuteMs);
  }
}

// Fires once: the schedule is cleared before starting, and only an Idle engine whose start time
// has arrived starts.
void ProcessEngine::autoStartIfDue(const DateTime& at) {
  if (phase_ != Phase::Idle || !nextAutoStart_ || *nextAutoStart_ > at) return;
  nextAutoStart_.reset();
  start(nextProgramIndex_, false, at);
}

// One minute of the process: physics runs first, then the phase decides what is recorded.
void ProcessEngine::step(const DateTime& at) {
  physics(1.0);
  switch (phase_) {
    case Phase::PoweredOff:
      // When power returns the process resumes as Running, and the return is recorded as a cycle
      // start with code 10.
      if (at >= powerBack_) {
        phase_ = Phase::Running;
        recording_.cycleStarted(moment(at), 10);
        sampleIfDue(at);
      }
      return;
    case Phase::Running:
      // The minute that brings elapsed_ to the set duration ends the cycle, so a 30-minute cycle
      // ends on its 30th step. After the last cycle the process takes a final sample and ends with
      // code 3; otherwise the next cycle's set values load and code 2 is recorded.
      if (++elapsed_ >= set_.minutes) {
        const auto& cycles = settings_.programs[programIndex_].cycles;
        if (cycleIndex_ + 1 >= cycles.size()) {
          sampleIfDue(at);
          finish(at, 3);
          return;
        }
        ++cycleIndex_;
        set_ = cycleSpec();
        elapsed_ = 0;
        recording_.cycleStarted(moment(at), 2);
      }
      sampleIfDue(at);
      return;
    case Phase::Paused:
      sampleIfDue(at);
      return;
    case Phase::Stopped:
      return;
    case Phase::Idle:
      autoStartIfDue(at);
      return;
  }
}

// Returns an error text or empty on success. A process can start only from Idle or Stopped, and
// programIndex must be valid; the callers take it from a lookup or from nextProgramIndex_.
QString ProcessEngine::start(int programIndex, bool manual, const DateTime& at) {
  if (settings_.programs.isEmpty()) return QStringLiteral("sterownik nie ma programów");
  if (phase_ != Phase::Idle && phase_ != Phase::Stopped) return QStringLiteral("proces już trwa");
  programIndex_ = programIndex;
  nextProgramIndex_ = programIndex;
  cycleIndex_ = 0;
  elapsed_ = 0;
  set_ = cycleSpec();
  alarm_ = 0;
  sequence_ = nextSequence_;
  // Sequence numbers wrap from 65535 back to 1, never 0.
  nextSequence_ = nextSequence_ >= 0xFFFF ? 1 : nextSequence_ + 1;
  const QString& own = settings_.programs[programIndex].productId;
  // A program without its own product identifier uses the controller's.
  productId_ = own.isEmpty() ? defaultProduct_ : own;
  phase_ = Phase::Running;
  nextAutoStart_.reset();
  recording_.started(moment(at), manual);
  return {};
}

// Because catchUp always sets last_, `at` is the floored current minute, and every action below is
// recorded there.
QString ProcessEngine::apply(const ProcessCommand& c, const DateTime& now) {
  catchUp(now);
  const DateTime at = *last_;
  const bool open = phase_ == Phase::Running || phase_ == Phase::Paused;
  const QString notRunning = QStringLiteral("żaden proces nie trwa");
  switch (c.action) {
    case ProcessAction::Start:
    case ProcessAction::ManualStart: {
      // Number 0 takes the next program in turn; otherwise programs are looked up by number, and
      // with duplicates the last match wins.
      int index = nextProgramIndex_;
      if (c.number > 0) {
        index = -1;
        for (int i = 0; i < settings_.programs.size(); ++i)
          if (settings_.programs[i].number == c.number) index = i;
        if (index < 0) return QStringLiteral("sterownik nie ma programu %1").arg(c.number);
      }
      return start(index, c.action == ProcessAction::ManualStart, at);
    }
    case ProcessAction::Pause:
      if (phase_ != Phase::Running) return notRunning;
      phase_ = Phase::Paused;
      // Recorded as interruption code 4 with the cause byte, 1 when none is given.
      recording_.interrupted(moment(at), 4, c.number > 0 ? c.number : 1);
      return {};
    case ProcessAction::Alarm:
      if (!open) return notRunning;
      // An alarm pauses a Running or Paused process and is recorded with the same code 4, carrying
      // its number.
      alarm_ = std::clamp(c.number, 1, 99);
      phase_ = Phase::Paused;
      recording_.interrupted(moment(at), 4, alarm_);
      return {};
    case ProcessAction::Restart:
      // Restart works from Paused or Stopped only, clears the alarm, and is recorded as code 8.
      if (phase_ != Phase::Paused && phase_ != Phase::Stopped) return QStringLiteral("proces nie jest zatrzymany");
      phase_ = Phase::Running;
      alarm_ = 0;
      recording_.cycleStarted(moment(at), 8);
      sampleIfDue(at);
      return {};
    case ProcessAction::Stop:
      if (!open) return notRunning;
      phase_ = Phase::Stopped;
      recording_.interrupted(moment(at), 7, 1);
      return {};
    case ProcessAction::End:
    case ProcessAction::ManualEnd:
      if (!open) return notRunning;
      // End uses code 3 like a last cycle running out; ManualEnd uses code 6.
      finish(at, c.action == ProcessAction::End ? 3 : 6);
      return {};
    case ProcessAction::PowerFailure:
      if (!open) return notRunning;
      phase_ = Phase::PoweredOff;
      // The outage lasts at least one minute. Nothing is recorded now; step() records the return
      // once powerBack_ is reached.
      powerBack_ = at.addMs(std::int64_t{std::max(1, c.number)} * kMinuteMs);
      alarm_ = 0;
      return {};
    case ProcessAction::SetValues:
      // Only chamber, core and humidity change; the duration and phase stay. The new values last
      // until the next cycle loads its own, and the change is recorded as code 9.
      if (phase_ != Phase::Running) return notRunning;
      set_.chamber = c.values[0];
      set_.core = c.values[1];
      set_.humidity = c.values[2];
      recording_.cycleStarted(moment(at), 9);
      sampleIfDue(at);
      return {};
    case ProcessAction::ProbeFault:
      // Works in any phase, and 0 repairs both probes.
      chamberBroken_ = (c.number & 1) != 0;
      coreBroken_ = (c.number & 2) != 0;
      return {};
  }
  return {};
}

// The prefixed family shows the state as bits: 0x04 of statusBits1 for Running or Paused, 0x02 of
// statusBits2 for Paused. Other families get a single status byte: the type's running status, with
// 0x04 added while Paused, or its stopped status otherwise.
void ProcessEngine::show(ControllerState& s, const TypeProfile& type) const {
  const bool running = phase_ == Phase::Running || phase_ == Phase::Paused;
  if (type.family == Family::Prefixed) {
    s.statusBits1 = running ? (s.statusBits1 | 0x04) : (s.statusBits1 & ~0x04);
    s.statusBits2 = phase_ == Phase::Paused ? (s.statusBits2 | 0x02) : (s.statusBits2 & ~0x02);
    s.alarm = alarm_;
  } else if (phase_ == Phase::Running) {
    s.status = type.runningStatus;
  } else if (phase_ == Phase::Paused) {
    s.status = type.runningStatus | 0x04;
  } else {
    s.status = type.stoppedStatus;
  }
  // A broken probe shows as a value no probe gives.
  s.measuredChamber = chamberBroken_ ? -999.9 : std::round(chamber_ * 10.0) / 10.0;
  s.measuredCore = coreBroken_ ? -999.9 : std::round(core_ * 10.0) / 10.0;
  s.measuredHumidity = static_cast<int>(std::lround(humidity_));
  s.smoke = std::round(smoke_ * 10.0) / 10.0;
  // With no process open, the program fields keep whatever the state already held.
  if (!processOpen()) return;
  s.program = settings_.programs[programIndex_].number;
  s.cycle = cycleIndex_ + 1;
  s.stepIndex = set_.phase;
  s.setChamber = set_.chamber;
  s.setCore = set_.core;
  s.setHumidity = set_.humidity;
  // Minutes split into hours and minutes: 95 gives {1, 35}.
  s.setCycleTime = {set_.minutes / 60, set_.minutes % 60};
  s.cycleTime = {elapsed_ / 60, elapsed_ % 60};
  s.cycleSeconds = 0;
  s.productId = productId_;
}

}  // namespace sim
