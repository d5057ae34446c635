/*
 * Turns key=value settings and a JSON plant file into a PlantSpec: named lines, each holding
 * ControllerSpecs with configuration, state, injected faults and optional recorder settings.
 * applySetting routes each key: configuration and recorder keys go to the config or recorder,
 * "fault" to the fault list, and anything else to applyState, which interprets it through the
 * current type's profile. applyLiveSetting reaches a running controller only through faults and
 * state keys. loadPlantBytes applies configuration keys before state keys so that the type is
 * known first. Every function reports errors as text, with an empty string meaning success.
 */
#include "sim/plant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "common/clock.h"
#include "common/filewrite.h"

namespace sim {

namespace {

// Base 0 lets Qt accept "0x10" as hex and a leading 0 as octal as well as plain decimal; both
// bounds are inclusive, e.g. "0x10" in 0..255 gives 16 while "300" gives nullopt.
std::optional<int> wholeNumber(const QString& text, int min, int max) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok, 0);
  if (!ok || v < min || v > max) return std::nullopt;
  return v;
}

// No range is checked here; callers that need one (ambient, speedup) test the result themselves.
std::optional<double> decimal(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

QString badValue(const QString& key, const QString& value) {
  return QStringLiteral("zła wartość %1=%2").arg(key, value);
}

// "hh:mm" or "hh:mm:ss".
bool parseTime(const QString& text, HoursMinutes& hm, int* seconds) {
  const QStringList parts = text.trimmed().split(QLatin1Char(':'));
  // Three parts are allowed only when the caller wants seconds, so set-cycle refuses "1:30:00"
  // while cycle-time accepts it.
  if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && !seconds)) return false;
  // Each part is only held to 0..255, so minutes are not limited to 59: "2:75" is accepted as is.
  auto h = wholeNumber(parts[0], 0, 255), m = wholeNumber(parts[1], 0, 255);
  if (!h || !m) return false;
  hm = {*h, *m};
  if (seconds) {
    // With only "hh:mm" given, the seconds are set to 0 rather than left as they were.
    auto s = parts.size() == 3 ? wholeNumber(parts[2], 0, 255) : std::optional<int>(0);
    if (!s) return false;
    *seconds = *s;
  }
  return true;
}

// "yyyy-mm-dd hh:mm:ss" taken field by field, not validated, so a broken
// clock (month 13) can be planted; "host" takes the host's time and runs.
bool parseClock(const QString& text, ControllerState& s) {
  // "host" matches in any letter case and also starts the clock, unlike a fixed date.
  if (text.trimmed().compare(QLatin1String("host"), Qt::CaseInsensitive) == 0) {
    s.clock = SimClock::fromDateTime(Clock::current().now());
    s.clockRunning = true;
    return true;
  }
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*(\d{1,4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{1,2}):(\d{1,2})\s*$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return false;
  // The year keeps only its last two digits ("2024" becomes 24); the other fields pass unchecked,
  // so "2024-13-40 25:61:61" is planted as written.
  s.clock = SimClock{m.captured(1).toInt() % 100, m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).toInt(),       m.captured(5).toInt(), m.captured(6).toInt()};
  // A clock set to a fixed date stands still until clock-running=1 is applied.
  s.clockRunning = false;
  return true;
}

// Zone of the tumbler: "core/setChamber/setHumidity".
bool parseZone(const QString& text, TumblerZone& zone) {
  const QStringList parts = text.split(QLatin1Char('/'));
  if (parts.size() != 3) return false;
  // Core and set chamber may be negative (-255..255) while humidity stays 0..255; "70/80/40" gives
  // core 70, set chamber 80, humidity 40.
  auto c = wholeNumber(parts[0], -255, 255), sc = wholeNumber(parts[1], -255, 255), sh = wholeNumber(parts[2], 0, 255);
  if (!c || !sc || !sh) return false;
  zone = {*c, *sc, *sh};
  return true;
}

// Each key writes one field of the state; the lambdas return empty text on success and leave the
// field as it was on a bad value. A key this function does not know yields an error text rather
// than being ignored.
QString applyState(ControllerState& s, const TypeProfile& type, const QString& key, const QString& value) {
  auto intField = [&](int& field, int min, int max) -> QString {
    auto v = wholeNumber(value, min, max);
    if (!v) return badValue(key, value);
    field = *v;
    return {};
  };
  auto realField = [&](double& field) -> QString {
    auto v = decimal(value);
    if (!v) return badValue(key, value);
    field = *v;
    return {};
  };
  if (key == QLatin1String("status")) return intField(s.status, 0, 255);
  if (key == QLatin1String("running")) {
    auto v = wholeNumber(value, 0, 1);
    if (!v) return badValue(key, value);
    // For the Prefixed family "running" is bit 0x04 of statusBits1 and the status is untouched
    // (statusBits1 0x01 with running=1 becomes 0x05); other families replace the whole status with
    // the profile's running or stopped value.
    if (type.family == Family::Prefixed)
      s.statusBits1 = *v ? (s.statusBits1 | 0x04) : (s.statusBits1 & ~0x04);
    else
      s.status = *v ? type.runningStatus : type.stoppedStatus;
    return {};
  }
  // Program and cycle allow 256, one above the 0..255 range the other byte fields use.
  if (key == QLatin1String("program")) return intField(s.program, 0, 256);
  if (key == QLatin1String("cycle")) return intField(s.cycle, 0, 256);
  if (key == QLatin1String("step")) return intField(s.stepIndex, 0, 255);
  if (key == QLatin1String("chamber")) return realField(s.measuredChamber);
  if (key == QLatin1String("core")) return realField(s.measuredCore);
  if (key == QLatin1String("humidity")) return intField(s.measuredHumidity, 0, 255);
  if (key == QLatin1String("set-chamber")) return realField(s.setChamber);
  if (key == QLatin1String("set-core")) return realField(s.setCore);
  if (key == QLatin1String("set-humidity")) return intField(s.setHumidity, 0, 255);
  if (key == QLatin1String("delta")) return realField(s.delta);
  if (key == QLatin1String("set-cycle"))
    return parseTime(value, s.setCycleTime, nullptr) ? QString() : badValue(key, value);
  if (key == QLatin1String("cycle-time"))
    return parseTime(value, s.cycleTime, &s.cycleSeconds) ? QString() : badValue(key, value);
  if (key == QLatin1String("relays")) {
    const QString bits = value.trimmed();
    // At most 24 digits; the relays are cleared first, so a shorter string leaves the higher
    // relays off, and the first character sets relays[0].
    if (bits.size() > 24) return badValue(key, value);
    s.relays = {};
    for (int i = 0; i < bits.size(); ++i) {
      if (bits[i] != QLatin1Char('0') && bits[i] != QLatin1Char('1')) return badValue(key, value);
      s.relays[i] = bits[i] == QLatin1Char('1');
    }
    return {};
  }
  if (key == QLatin1String("product")) {
    // The product id must be exactly eight characters after trimming; which characters they are is
    // not checked.
    if (value.trimmed().size() != 8) return badValue(key, value);
    s.productId = value.trimmed();
    return {};
  }
  if (key == QLatin1String("clock")) return parseClock(value, s) ? QString() : badValue(key, value);
  if (key == QLatin1String("clock-running")) {
    auto v = wholeNumber(value, 0, 1);
    if (!v) return badValue(key, value);
    s.clockRunning = *v == 1;
    return {};
  }
  if (key == QLatin1String("write-pos")) return intField(s.writePos, 0, 0xFFFF);
  if (key == QLatin1String("read-pos")) return intField(s.readPos, 0, 0xFFFF);
  if (key == QLatin1String("block-count")) return intField(s.blockCount, 0, 0xFFFF);
  if (key == QLatin1String("extra-byte")) return intField(s.extraByte, 0, 255);
  if (key == QLatin1String("version")) {
    // Exactly one dot is required, and each side must be 0..255, e.g. "3.12".
    const QStringList parts = value.split(QLatin1Char('.'));
    auto major = parts.size() == 2 ? wholeNumber(parts[0], 0, 255) : std::nullopt;
    auto minor = parts.size() == 2 ? wholeNumber(parts[1], 0, 255) : std::nullopt;
    if (!major || !minor) return badValue(key, value);
    s.versionMajor = *major;
    s.versionMinor = *minor;
    return {};
  }
  // extra1..extra4 map to extraWords[0..3], each a 16-bit word.
  for (int i = 0; i < 4; ++i)
    if (key == QStringLiteral("extra%1").arg(i + 1)) return intField(s.extraWords[i], 0, 0xFFFF);
  // Zone selects 1 or 2, while zone1 and zone2 carry the values of each zone.
  if (key == QLatin1String("zone")) return intField(s.zone, 1, 2);
  if (key == QLatin1String("zone1")) return parseZone(value, s.zones[0]) ? QString() : badValue(key, value);
  if (key == QLatin1String("zone2")) return parseZone(value, s.zones[1]) ? QString() : badValue(key, value);
  if (key == QLatin1String("counter1")) return intField(s.counterI, 0, 255);
  if (key == QLatin1String("counter2")) return intField(s.counterII, 0, 255);
  if (key == QLatin1String("smoke")) return realField(s.smoke);
  if (key == QLatin1String("status-bits1")) return intField(s.statusBits1, 0, 255);
  if (key == QLatin1String("status-bits2")) return intField(s.statusBits2, 0, 255);
  if (key == QLatin1String("alarm")) return intField(s.alarm, 0, 255);
  return QStringLiteral("nieznane ustawienie %1").arg(key);
}

// Any of these keys makes applySetting create recorder settings for the controller.
bool isRecorderKey(const QString& key) {
  static const QStringList keys{QStringLiteral("recipe"), QStringLiteral("interval"), QStringLiteral("autostart"),
                                QStringLiteral("repeat"), QStringLiteral("gap"),      QStringLiteral("sequence"),
                                QStringLiteral("scale"),  QStringLiteral("ambient")};
  return keys.contains(key);
}

bool isConfigKey(const QString& key) {
  static const QStringList keys{
      QStringLiteral("addr"),       QStringLiteral("type"),      QStringLiteral("proto"),
      QStringLiteral("speed"),      QStringLiteral("typefield"), QStringLiteral("reply-delay"),
      QStringLiteral("data-delay"), QStringLiteral("line"),      QStringLiteral("speedup")};
  // Recorder keys count as configuration too, so they share its refusal on a running controller.
  return keys.contains(key) || isRecorderKey(key);
}

QString applyRecorder(RecorderSettings& r, const QString& key, const QString& value) {
  auto flag = [&](bool& field) -> QString {
    auto v = wholeNumber(value, 0, 1);
    if (!v) return badValue(key, value);
    field = *v == 1;
    return {};
  };
  auto number = [&](int& field, int min, int max) -> QString {
    auto v = wholeNumber(value, min, max);
    if (!v) return badValue(key, value);
    field = *v;
    return {};
  };
  // Each recipe appends a program, so several recipe settings build the program list in the order
  // they are given.
  if (key == QLatin1String("recipe")) {
    QString error;
    auto program = parseProgram(value, &error);
    if (!program) return error;
    r.programs.append(*program);
    return {};
  }
  if (key == QLatin1String("interval")) return number(r.interval, 1, 255);
  if (key == QLatin1String("autostart")) return flag(r.autoStart);
  if (key == QLatin1String("repeat")) return flag(r.repeat);
  // The gap between repeated processes is in minutes and may be 0.
  if (key == QLatin1String("gap")) return number(r.gapMinutes, 0, 100000);
  if (key == QLatin1String("sequence")) return number(r.firstSequence, 1, 0xFFFF);
  if (key == QLatin1String("scale")) return flag(r.scale);
  if (key == QLatin1String("ambient")) {
    auto v = decimal(value);
    // Ambient temperature is limited to -100..100 degrees.
    if (!v || *v < -100 || *v > 100) return badValue(key, value);
    r.ambient = *v;
    return {};
  }
  return QStringLiteral("nieznane ustawienie %1").arg(key);
}

// A program of the plant file: "N:..." text, or an object.
std::optional<QString> programFromJson(const QJsonValue& v, QString* error) {
  // A string is passed through unchecked here; applySetting checks it later when it is applied as
  // a recipe.
  if (v.isString()) return v.toString();
  const QJsonObject o = v.toObject();
  ProgramSpec p;
  // Missing fields fall back to number 0, -1 for cycle minutes and values, and phase 1, leaving
  // parseProgram to refuse whatever it does not accept.
  p.number = o.value(QLatin1String("number")).toInt(0);
  p.productId = o.value(QLatin1String("product")).toString();
  for (const QJsonValue& cv : o.value(QLatin1String("cycles")).toArray()) {
    const QJsonObject c = cv.toObject();
    p.cycles.append(CycleSpec{c.value(QLatin1String("minutes")).toInt(-1), c.value(QLatin1String("chamber")).toInt(-1),
                              c.value(QLatin1String("core")).toInt(-1), c.value(QLatin1String("humidity")).toInt(-1),
                              c.value(QLatin1String("phase")).toInt(1)});
  }
  // Checked by the same rules as the text form.
  const QString text = programText(p);
  // The object is validated through its text form, and that text is what is returned, so the
  // caller applies both forms through the same recipe path.
  if (!parseProgram(text, error)) return std::nullopt;
  return text;
}

}  // namespace

// Every controller loaded from the plant file starts this way; a clock key may later replace the
// clock and stop it.
ControllerSpec ControllerSpec::withHostClock() {
  ControllerSpec spec;
  spec.state.clock = SimClock::fromDateTime(Clock::current().now());
  spec.state.clockRunning = true;
  return spec;
}

// Returns the first line with that exact name, or null; the pointer points into lines, so adding
// lines afterwards may leave it dangling.
LineSpec* PlantSpec::findLine(const QString& name) {
  for (LineSpec& l : lines)
    if (l.name == name) return &l;
  return nullptr;
}

// A quote of either kind opens a quoted run that only the same kind closes; inside it commas and
// the other quote kind are kept as text, and the quote characters themselves are dropped. Example:
// a="x,y",b=2 gives (a, x,y) and (b, 2).
QList<QPair<QString, QString>> splitSettings(const QString& text, QString* error) {
  QList<QPair<QString, QString>> out;
  QString current;
  QChar quote;
  QStringList items;
  for (QChar c : text) {
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      else
        current += c;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char(',')) {
      items << current;
      current.clear();
    } else {
      current += c;
    }
  }
  // An unclosed quote discards everything and returns an empty list with the error.
  if (!quote.isNull()) {
    if (error) *error = QStringLiteral("niezamknięty cudzysłów w: %1").arg(text);
    return {};
  }
  items << current;
  for (const QString& item : items) {
    // Blank items such as a trailing comma are skipped.
    if (item.trimmed().isEmpty()) continue;
    const auto eq = item.indexOf(QLatin1Char('='));
    // An item without '=' or beginning with '=' has no key; one such item fails the whole text.
    if (eq <= 0) {
      if (error) *error = QStringLiteral("oczekiwano klucz=wartość: %1").arg(item);
      return {};
    }
    // Keys are trimmed and lowercased, while values keep their spaces for the individual parsers
    // to trim.
    out.append({item.left(eq).trimmed().toLower(), item.mid(eq + 1)});
  }
  return out;
}

// The numbers after the kind fill times, skip and param in that order; any not given keep the
// Fault defaults. "late:1:0:3000" gives times 1, skip 0 and param 3000.
std::optional<Fault> parseFault(const QString& text, QString* error) {
  const QStringList parts = text.trimmed().split(QLatin1Char(':'));
  const auto kind = faultKindFromName(parts.value(0));
  auto fail = [&]() -> std::optional<Fault> {
    if (error) *error = QStringLiteral("zły błąd do wstrzyknięcia: %1").arg(text);
    return std::nullopt;
  };
  // More than three numbers or an unknown kind name fails the whole fault.
  if (!kind || parts.size() > 4) return fail();
  Fault f;
  f.kind = *kind;
  int* fields[] = {&f.times, &f.skip, &f.param};
  for (int i = 1; i < parts.size(); ++i) {
    auto v = wholeNumber(parts[i], 0, 1'000'000);
    if (!v) return fail();
    *fields[i - 1] = *v;
  }
  return f;
}

// The configuration check comes before everything else, so with configAllowed false even a valid
// configuration value is refused.
QString applySetting(ControllerSpec& spec, const QString& key, const QString& value, bool configAllowed) {
  if (isConfigKey(key)) {
    if (!configAllowed) return QStringLiteral("ustawienia %1 nie zmienia się w działającym sterowniku").arg(key);
    ControllerConfig& c = spec.config;
    if (key == QLatin1String("line")) return {};  // consumed by the caller
    if (key == QLatin1String("addr")) {
      auto v = wholeNumber(value, 0, 255);
      if (!v) return badValue(key, value);
      c.address = *v;
    } else if (key == QLatin1String("type")) {
      // Setting the type also resets the status to the type's stopped value, which would overwrite
      // a status applied earlier; loadPlantBytes therefore applies configuration keys first.
      c.type = value.trimmed();
      if (c.type.isEmpty()) return badValue(key, value);
      // A new type brings its own notion of "stopped".
      spec.state.status = profileFor(c.type).stoppedStatus;
    } else if (key == QLatin1String("proto")) {
      auto v = wholeNumber(value, 0, 1);
      if (!v) return badValue(key, value);
      c.protocol = *v == 0 ? Protocol::Memory : Protocol::Block;
    } else if (key == QLatin1String("speed")) {
      auto v = wholeNumber(value, 300, 1'000'000);
      if (!v) return badValue(key, value);
      c.speed = *v;
    } else if (isRecorderKey(key)) {
      // The first recorder key creates default recorder settings that later keys then adjust.
      if (!spec.recorder) spec.recorder = RecorderSettings{};
      return applyRecorder(*spec.recorder, key, value);
    } else if (key == QLatin1String("speedup")) {
      auto v = decimal(value);
      // The speedup must be above 0 and at most 100000; clockRateSet records that it was given
      // explicitly.
      if (!v || *v <= 0 || *v > 100000) return badValue(key, value);
      c.clockRate = *v;
      spec.clockRateSet = true;
    } else if (key == QLatin1String("typefield")) {
      if (value.size() > 13) return badValue(key, value);
      // The value is not trimmed, so leading spaces count; shorter text is padded with spaces to
      // 13 characters.
      c.typeField = value.leftJustified(13, QLatin1Char(' '));
    } else {
      // Only reply-delay and data-delay reach this branch; milliseconds are stored as
      // microseconds, so 250 becomes 250000.
      auto v = wholeNumber(value, 0, 600'000);
      if (!v) return badValue(key, value);
      (key == QLatin1String("reply-delay") ? c.replyDelayUs : c.dataDelayUs) = std::int64_t{*v} * 1000;
    }
    return {};
  }
  if (key == QLatin1String("fault")) {
    QString error;
    auto f = parseFault(value, &error);
    if (!f) return error;
    spec.faults.append(*f);
    return {};
  }
  // State keys are read through the profile of the type currently configured, which is why the
  // type must be applied before them.
  return applyState(spec.state, profileFor(spec.config.type), key, value);
}

QString applyLiveSetting(Controller& controller, const QString& key, const QString& value) {
  if (key == QLatin1String("fault")) {
    QString error;
    auto f = parseFault(value, &error);
    if (!f) return error;
    controller.injectFault(*f);
    return {};
  }
  // Configuration and recorder keys cannot reach a running controller and return the refusal text
  // instead.
  if (isConfigKey(key)) return QStringLiteral("ustawienia %1 nie zmienia się w działającym sterowniku").arg(key);
  QString error;
  // The state is changed inside the controller's updateState callback, and the error is carried
  // out of the lambda through the captured string.
  controller.updateState([&](ControllerState& s) { error = applyState(s, controller.profile(), key, value); });
  return error;
}

std::optional<PlantSpec> loadPlantFile(const QString& path, QString* error) {
  QByteArray bytes;
  // Reading stops with readAll's error once the size cap or the read fails; only a successful read
  // reaches the parser.
  if (files::readAll(path, &bytes, error, kMaxPlantFileBytes) != files::ReadStatus::Ok) return std::nullopt;
  return loadPlantBytes(bytes, path, error);
}

std::optional<PlantSpec> loadPlantBytes(const QByteArray& bytes, const QString& path, QString* error) {
  auto fail = [&](const QString& text) -> std::optional<PlantSpec> {
    if (error) *error = text;
    return std::nullopt;
  };
  QJsonParseError parseError;
  // A document that fails to parse or whose root is not an object is refused with the parser's
  // message.
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
  if (doc.isNull() || !doc.isObject())
    return fail(QStringLiteral("%1: zły plik JSON (%2)").arg(path, parseError.errorString()));
  const QJsonObject root = doc.object();
  // The top-level lineSpeed is the default for each line that does not give its own.
  const bool allLineSpeed = root.value(QLatin1String("lineSpeed")).toBool(false);
  PlantSpec plant;
  for (const QJsonValue& lineValue : root.value(QLatin1String("lines")).toArray()) {
    const QJsonObject lineObject = lineValue.toObject();
    LineSpec line;
    line.name = lineObject.value(QLatin1String("name")).toString();
    // A line needs a non-empty name without '/'; any other failure in a line also fails the whole
    // file, so no partial plant is returned.
    if (line.name.isEmpty() || line.name.contains(QLatin1Char('/')))
      return fail(QStringLiteral("%1: linia bez poprawnej nazwy").arg(path));
    line.lineSpeed = lineObject.value(QLatin1String("lineSpeed")).toBool(allLineSpeed);
    for (const QJsonValue& cv : lineObject.value(QLatin1String("controllers")).toArray()) {
      const QJsonObject co = cv.toObject();
      ControllerSpec spec = ControllerSpec::withHostClock();
      // Identity first, so the state keys see the right type.
      QStringList keys = co.keys();
      // QJsonObject keys come sorted; stable_partition moves configuration keys to the front while
      // keeping both groups in that order, so "type" is applied before "chamber" or "running".
      std::stable_partition(keys.begin(), keys.end(), [](const QString& k) { return isConfigKey(k.toLower()); });
      for (const QString& key : keys) {
        const QJsonValue v = co.value(key);
        QStringList values;
        // Each entry of "programs" is turned into recipe text and applied as a recipe, in list
        // order.
        if (key.toLower() == QLatin1String("programs")) {
          for (const QJsonValue& item : v.toArray()) {
            QString e;
            const auto text = programFromJson(item, &e);
            if (!text) return fail(QStringLiteral("%1: %2").arg(path, e));
            const QString applied = applySetting(spec, QStringLiteral("recipe"), *text);
            if (!applied.isEmpty()) return fail(QStringLiteral("%1: %2").arg(path, applied));
          }
          continue;
        }
        // An array key such as "fault" applies each element as a separate value; scalars go
        // through QVariant, so 80.5 becomes "80.5".
        if (v.isArray())
          for (const QJsonValue& item : v.toArray()) values << item.toVariant().toString();
        else
          values << v.toVariant().toString();
        for (const QString& value : values) {
          const QString e = applySetting(spec, key.toLower(), value);
          if (!e.isEmpty()) return fail(QStringLiteral("%1: %2").arg(path, e));
        }
      }
      line.controllers.append(spec);
    }
    plant.lines.append(line);
  }
  return plant;
}

// Help text only; the keys it lists are the ones applyState, applyRecorder and applySetting
// accept.
QString settingsHelp() {
  return QStringLiteral(
      "Ustawienia sterownika (klucz=wartość po przecinkach; wartość z przecinkiem w cudzysłowie):\n"
      "  addr=N            adres na magistrali (domyślnie 1)\n"
      "  type=T            tekst typu albo model: pvx5300 pvx6741 pv900kor pvx093r pfb862 pvx372\n"
      "                    pvx258r pvx914 pvx084r pvn417 hqr5917 tdz6000, albo inny (typ nieznany)\n"
      "  proto=0|1         protokół identyfikacji i odczytów (tdz6000 zna też własną ramkę)\n"
      "  speed=N           szybkość w bit/s (domyślnie 9600); przy innej słyszy tylko szum\n"
      "  typefield=TEKST   13 znaków pola typu w identyfikacji, dosłownie\n"
      "  reply-delay=MS    zwłoka przed odpowiedzią (domyślnie 0); data-delay=MS między\n"
      "                    potwierdzeniem a danymi w protokole 0 (domyślnie 1)\n"
      "  status=N running=0|1 program=N cycle=N step=N\n"
      "  chamber=D core=D humidity=N         wartości zmierzone (stopnie, procenty)\n"
      "  set-chamber=D set-core=D set-humidity=N delta=D\n"
      "  set-cycle=gg:mm cycle-time=gg:mm[:ss]\n"
      "  relays=0101...    do 24 cyfr, od przekaźnika 1\n"
      "  product=NNNNNNNN  identyfikator produktu\n"
      "  clock=rrrr-mm-dd gg:mm:ss (zegar stoi; pola nie są sprawdzane) | clock=host (czas komputera, chodzi)\n"
      "  clock-running=0|1\n"
      "  write-pos=N read-pos=N block-count=N extra-byte=N version=M.m\n"
      "  extra1..extra4=N  słowa procesu pv900kor\n"
      "  zone=1|2 zone1=rdzeń/zadana_komora/zadana_wilgotność zone2=... counter1=N counter2=N  (pvn417)\n"
      "  smoke=D status-bits1=N status-bits2=N alarm=N                                       (tdz6000)\n"
      "  speedup=X         zegar sterownika (i jego procesy) X razy szybciej, np. 60: godzina w minutę\n"
      "Procesy i rejestracja (każdy z tych kluczy włącza rejestrację):\n"
      "  recipe=N:MIN/KOMORA/BATON/WILG[/FAZA];...[@PRODUKT]  program N (1..63) i jego cykle:\n"
      "                    czas w minutach, temperatury zadane w °C, wilgotność %, faza; można\n"
      "                    podać kilka programów; @PRODUKT: 8 cyfr (domyślnie product=)\n"
      "  interval=MIN      co ile minut próbka (domyślnie 1; tdz6000 1..200)\n"
      "  autostart=0|1     pierwszy program rusza od razu\n"
      "  repeat=0|1        po końcu procesu następny program z listy po gap= minutach (domyślnie 5)\n"
      "  sequence=N        numer kolejny następnego procesu (domyślnie 1)\n"
      "  scale=0|1         temperatury w pierścieniu w jednostkach 0,2 °C\n"
      "  ambient=D         temperatura otoczenia (domyślnie 20)\n"
      "  fault=RODZAJ[:ILE[:POMIŃ[:PARAM]]]  RODZAJ: noanswer late wrongack badcheck truncated garbage;\n"
      "                    ILE odpowiedzi zepsutych (0 = każda, domyślnie 1) po POMIŃ dobrych;\n"
      "                    PARAM: late ms (domyślnie 20000), obciętych bajtów (1), bajtów szumu (3),\n"
      "                    maska xor potwierdzenia w protokole 0 dla wrongack (1)\n");
}

// Help text only; its example has the shape loadPlantBytes reads: lines with controllers, "fault"
// as a list and "programs" as text or objects.
QString plantFileHelp() {
  return QStringLiteral(
      "Plik instalacji (--plant PLIK), JSON:\n"
      "  {\n"
      "    \"lineSpeed\": false,\n"
      "    \"lines\": [\n"
      "      { \"name\": \"COM1\", \"lineSpeed\": true,\n"
      "        \"controllers\": [\n"
      "          { \"addr\": 1, \"type\": \"pvx372\", \"proto\": 0, \"speed\": 9600,\n"
      "            \"chamber\": 80.5, \"relays\": \"1010\", \"clock\": \"host\",\n"
      "            \"fault\": [\"late:1:0:3000\"] },\n"
      "          { \"addr\": 2, \"type\": \"pvx5300\", \"proto\": 1, \"speedup\": 60, \"interval\": 2,\n"
      "            \"autostart\": 1, \"repeat\": 1, \"product\": \"12345678\",\n"
      "            \"programs\": [ \"5:30/60/40/50;45/80/72/30/2\",\n"
      "              { \"number\": 6, \"product\": \"87654321\",\n"
      "                \"cycles\": [ { \"minutes\": 90, \"chamber\": 75, \"core\": 68,\n"
      "                              \"humidity\": 40, \"phase\": 1 } ] } ] } ] } ]\n"
      "  }\n"
      "Klucze sterownika to ustawienia jak wyżej; \"fault\" może być listą, \"programs\" to\n"
      "lista programów (tekst jak recipe= albo obiekt).\n");
}

}  // namespace sim
