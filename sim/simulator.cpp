/*
 * Builds the simulated plant and answers the text commands that kwz-sim takes while running.
 * Simulator owns one Line per LineSpec, and command() finds a controller by line name and address
 * before it dispatches on the verb, replying "ok", a line of JSON or text that starts with "błąd:
 * ". parseCommandLine turns the program's arguments into a CommandLine and stops at the first
 * error, and commandLineHelp puts the usage text together from this file's own text and the help
 * of the process, settings and plant-file code.
 */
#include "sim/simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "sim/processengine.h"
#include "sim/recordedjson.h"

namespace sim {

namespace {

QString failure(const QString& text) { return QStringLiteral("błąd: ") + text; }

// "setup LINE ADDR": the 60 setup words as one line of JSON; with
// "N=W,N=W..." those words set first (a negative W as its 16 bits).
QString setupCommand(Controller& c, const QString& rest) {
  // Works on a copy of the words: when any pair fails to parse, the function returns before
  // setSetup, so none of the words in the command are applied.
  Controller::SetupWords words = c.setup();
  if (!rest.isEmpty()) {
    QString e;
    const auto settings = splitSettings(rest, &e);
    if (!e.isEmpty()) return failure(e);
    for (const auto& [key, value] : settings) {
      bool okN = false, okW = false;
      const int n = key.toInt(&okN);
      const int w = value.toInt(&okW);
      // Accepts both signed and unsigned 16-bit forms and keeps the low 16 bits: -1 is stored as
      // 65535, and 40000 stays 40000.
      if (!okN || n < 0 || n >= Controller::kSetupWords || !okW || w < -32768 || w > 65535)
        return failure(QStringLiteral("oczekiwano: setup LINIA ADRES [N=SŁOWO,...], N 0..59, SŁOWO -32768..65535"));
      words[static_cast<std::size_t>(n)] = static_cast<std::uint16_t>(w & 0xFFFF);
    }
    c.setSetup(words);
    return QStringLiteral("ok");
  }
  QJsonArray out;
  // Each word goes out as an unsigned number from 0 to 65535, and compact JSON keeps the reply on
  // one line.
  for (const std::uint16_t w : words) out.append(static_cast<int>(w));
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

}  // namespace

// Lines are appended in spec order, and a second build adds to the lines already there. Each
// controller gets its state first, then its faults in the order listed, and a recorder only when
// the spec has one.
void Simulator::build(const PlantSpec& plant) {
  for (const LineSpec& spec : plant.lines) {
    auto line = std::make_unique<Line>(spec.name);
    line->setLineSpeedEmulation(spec.lineSpeed);
    for (const ControllerSpec& c : spec.controllers) {
      Controller& controller = line->add(c.config);
      controller.setState(c.state);
      for (const Fault& f : c.faults) controller.injectFault(f);
      if (c.recorder) controller.setRecorder(*c.recorder);
    }
    lines_.push_back(std::move(line));
  }
}

Line* Simulator::line(const QString& name) const {
  // A linear search that returns the first line with the name, or nullptr when there is none.
  for (const auto& l : lines_)
    if (l->name() == name) return l.get();
  return nullptr;
}

QString Simulator::command(const QString& text) {
  const QString trimmed = text.trimmed();
  const auto firstSpace = trimmed.indexOf(QLatin1Char(' '));
  // Only the verb is lowercased; line names and the rest keep their case. Without a space,
  // left(-1) yields the whole text, and the word-count check below then rejects it.
  const QString verb = trimmed.left(firstSpace).toLower();
  QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // This check runs before the verb is known, so a short command with an unknown verb gets the
  // usage text, not the unknown-verb reply.
  if (words.size() < 3)
    return failure(QStringLiteral("oczekiwano: set|fault|clear|process|recorded|setup LINIA ADRES ..."));
  Line* l = line(words[1]);
  if (!l) return failure(QStringLiteral("nie ma linii %1").arg(words[1]));
  bool ok = false;
  const int address = words[2].toInt(&ok);
  // An address that is not an integer gets the same reply as a controller that is not on the line.
  Controller* c = ok ? l->find(address) : nullptr;
  if (!c) return failure(QStringLiteral("nie ma sterownika %1 na linii %2").arg(words[2], words[1]));
  // Whatever follows the address, spaces included (a clock has one).
  const QString rest = trimmed.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty);

  if (verb == QLatin1String("clear")) {
    c->clearFaults();
    return QStringLiteral("ok");
  }
  // A "fault" command goes through the same live setting as a fault= key in "set".
  if (verb == QLatin1String("fault")) {
    const QString e = applyLiveSetting(*c, QStringLiteral("fault"), rest);
    return e.isEmpty() ? QStringLiteral("ok") : failure(e);
  }
  if (verb == QLatin1String("process")) {
    const QString e = c->process(rest);
    return e.isEmpty() ? QStringLiteral("ok") : failure(e);
  }
  if (verb == QLatin1String("recorded")) {
    // Only no argument or "samples" is accepted; "samples" asks recordedToJson to include each
    // sample as well.
    if (!rest.isEmpty() && rest != QLatin1String("samples"))
      return failure(QStringLiteral("oczekiwano: recorded LINIA ADRES [samples]"));
    return QString::fromUtf8(
        QJsonDocument(recordedToJson(c->recorded(), rest == QLatin1String("samples"))).toJson(QJsonDocument::Compact));
  }
  if (verb == QLatin1String("setup")) return setupCommand(*c, rest);
  if (verb == QLatin1String("set")) {
    QString e;
    const auto settings = splitSettings(rest, &e);
    if (!e.isEmpty()) return failure(e);
    // Pairs are applied one at a time, and the reply reports the first one that fails; the pairs
    // before it stay applied.
    for (const auto& [key, value] : settings) {
      e = applyLiveSetting(*c, key, value);
      if (!e.isEmpty()) return failure(e);
    }
    return QStringLiteral("ok");
  }
  // An unknown verb is reported only after both the line and the controller have been found.
  return failure(QStringLiteral("nieznane polecenie %1").arg(verb));
}

// Arguments are read left to right. The first error is stored in cl.error and returned at once,
// together with the plant built so far. --line-speed and --speed-up take effect only after the
// loop, so they reach lines and controllers named before them as well as after.
CommandLine parseCommandLine(const QStringList& args) {
  CommandLine cl;
  bool allLineSpeed = false;
  std::optional<double> speedUp;
  QString currentLine;
  // Finds a line by name or appends an empty one, so lines keep the order in which they were first
  // named.
  auto lineNamed = [&](const QString& name) -> LineSpec& {
    if (LineSpec* l = cl.plant.findLine(name)) return *l;
    cl.plant.lines.append(LineSpec{name, false, {}});
    return cl.plant.lines.back();
  };
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Consumes the following argument by advancing i; when there is none, it sets the error naming
    // the option.
    auto next = [&]() -> std::optional<QString> {
      if (i + 1 >= args.size()) {
        cl.error = QStringLiteral("opcja %1 wymaga wartości").arg(a);
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      cl.help = true;
    } else if (a == QLatin1String("--line-speed")) {
      allLineSpeed = true;
    } else if (a == QLatin1String("--speed-up")) {
      auto v = next();
      if (!v) return cl;
      bool ok = false;
      speedUp = v->toDouble(&ok);
      // The factor must be a number greater than 0 and at most 100000.
      if (!ok || *speedUp <= 0 || *speedUp > 100000) {
        cl.error = QStringLiteral("zła wartość --speed-up %1").arg(*v);
        return cl;
      }
    } else if (a == QLatin1String("--dir")) {
      auto v = next();
      if (!v) return cl;
      cl.dir = *v;
    } else if (a == QLatin1String("--plant")) {
      auto v = next();
      if (!v) return cl;
      // A plant file merges by line name: a line that already exists gets the file's controllers
      // appended after its own, and line speed turned on if either source asked for it.
      auto plant = loadPlantFile(*v, &cl.error);
      if (!plant) return cl;
      for (const LineSpec& l : plant->lines) {
        LineSpec& target = lineNamed(l.name);
        target.lineSpeed = target.lineSpeed || l.lineSpeed;
        target.controllers.append(l.controllers);
      }
    } else if (a == QLatin1String("--line")) {
      auto v = next();
      if (!v) return cl;
      // A line name becomes a file name inside the link directory, so it must not be empty and
      // must not contain a slash.
      if (v->isEmpty() || v->contains(QLatin1Char('/'))) {
        cl.error = QStringLiteral("zła nazwa linii \"%1\"").arg(*v);
        return cl;
      }
      currentLine = *v;
      lineNamed(currentLine);
    } else if (a == QLatin1String("--controller")) {
      auto v = next();
      if (!v) return cl;
      const auto settings = splitSettings(*v, &cl.error);
      if (!cl.error.isEmpty()) return cl;
      ControllerSpec spec = ControllerSpec::withHostClock();
      // A controller goes to the latest --line, or to COM1 when there was none; a line= key
      // overrides both.
      QString lineName = currentLine.isEmpty() ? QStringLiteral("COM1") : currentLine;
      // Identity first, so that the state keys see the type.
      for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [key, value] : settings) {
          const bool identity = key == QLatin1String("addr") || key == QLatin1String("type") ||
                                key == QLatin1String("proto") || key == QLatin1String("line");
          // Pass 0 applies only addr, type, proto and line; pass 1 applies the rest. So
          // "chamber=80.5,type=pvx372" still sets the type before the chamber value.
          if (identity != (pass == 0)) continue;
          if (key == QLatin1String("line")) lineName = value.trimmed();
          const QString e = applySetting(spec, key, value);
          if (!e.isEmpty()) {
            cl.error = e;
            return cl;
          }
        }
      }
      // A line named only through line= is created here.
      lineNamed(lineName).controllers.append(spec);
    } else {
      cl.error = QStringLiteral("nieznana opcja %1").arg(a);
      return cl;
    }
  }
  if (allLineSpeed)
    for (LineSpec& l : cl.plant.lines) l.lineSpeed = true;
  if (speedUp)
    for (LineSpec& l : cl.plant.lines)
      for (ControllerSpec& c : l.controllers)
        if (!c.clockRateSet) c.config.clockRate = *speedUp;
  // A --line with no controllers still counts as a line, so it avoids this error.
  if (!cl.help && cl.plant.lines.isEmpty()) cl.error = QStringLiteral("nie podano żadnej linii ani sterownika");
  return cl;
}

QString commandLineHelp() {
  return QStringLiteral(
             "kwz-sim - symulator sterowników komór na pseudoterminalach\n\n"
             "Użycie: kwz-sim [--dir KATALOG] [--plant PLIK] [--line-speed] [--speed-up X] [--line NAZWA]\n"
             "                [--controller USTAWIENIA]...\n\n"
             "  --dir KATALOG        gdzie powstają dowiązania linii (domyślnie ./sim): KATALOG/COM1 -> /dev/pts/N\n"
             "  --plant PLIK         linie i sterowniki z pliku (JSON, niżej)\n"
             "  --line NAZWA         następne --controller trafiają na tę linię (domyślnie COM1)\n"
             "  --controller USTAW.  jeden sterownik: klucz=wartość,... (niżej); line=NAZWA wybiera linię\n"
             "  --line-speed         emulacja szybkości linii: bajt trwa 11 bitów przy szybkości sterownika\n"
             "  --speed-up X         zegary sterowników bez własnego speedup= idą X razy szybciej, a z nimi\n"
             "                       procesy, które rejestrują (np. 360: sześć godzin w minutę)\n\n"
             "Po uruchomieniu program wypisuje dla każdej linii \"NAZWA URZĄDZENIE DOWIĄZANIE\", potem\n"
             "\"ready\", i działa do SIGTERM/SIGINT (usuwa wtedy dowiązania). Ze standardowego wejścia\n"
             "przyjmuje polecenia, na każde odpowiada \"ok\" albo \"błąd: ...\":\n"
             "  set LINIA ADRES klucz=wartość,...     zmiana stanu sterownika\n"
             "  fault LINIA ADRES RODZAJ[:ILE[:POMIŃ[:PARAM]]]\n"
             "  clear LINIA ADRES                      usunięcie oczekujących błędów\n"
             "  process LINIA ADRES AKCJA [ARG]        proces sterownika z programami (recipe=):\n") +
         QString(processCommandsHelp())
             .replace(QRegularExpression(QStringLiteral("^"), QRegularExpression::MultilineOption),
                      QStringLiteral("    ")) +
         QStringLiteral(
             "  recorded LINIA ADRES [samples]         co sterownik zarejestrował (JSON w jednym wierszu;\n"
             "                                         z samples także każda próbka)\n"
             "  setup LINIA ADRES [N=SŁOWO,...]        60 słów setupu sterownika (JSON w jednym wierszu);\n"
             "                                         z N=SŁOWO najpierw je ustawia\n"
             "Sterownik z programami prowadzi rejestrację w swoim buforze (pierścień protokołów 0 i 1,\n"
             "strony tdz6000); odczyt rejestracji, słowo blokady, kasowanie i wskaźniki działają jak\n"
             "w sterowniku. Czas procesu to zegar sterownika (speedup=, --speed-up).\n\n") +
         settingsHelp() + QStringLiteral("\n") + plantFileHelp();
}

}  // namespace sim
