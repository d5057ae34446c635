#include <QCoreApplication>
#include <QApplication>
#include <memory>
#include <string_view>

#include "cli/output.h"
#include "cli/verbs.h"
#include "link/twatekrs.h"
#include "store/engine/storeerror.h"

namespace cli {

namespace {
QList<Verb>& registry() {
  static QList<Verb> all;
  return all;
}
}  // namespace

bool registerVerb(Verb verb) {
  registry().append(std::move(verb));
  return true;
}

const QList<Verb>& verbs() { return registry(); }

}  // namespace cli

namespace {

void printHelp() {
  cli::out(QStringLiteral("kwz - narzędzie serwisowe systemu KWZ (komory wędzarnicze i warzelne)\n\nUżycie: kwz CZYNNOŚĆ [OPCJE]\n"));
  QList<cli::Verb> sorted = cli::verbs();
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& v : sorted) {
    cli::out(QStringLiteral("  kwz %1 %2").arg(v.name, v.usage).trimmed());
    cli::out(QStringLiteral("      %1").arg(v.about));
  }
}

// The printouts draw text, which needs Qt Gui's fonts, and the chart is
// drawn by the chart window's widgets; kwz still opens no window, so they
// run on the offscreen platform unless one is asked for.
bool drawsPages(int argc, char** argv) { return argc > 1 && std::string_view(argv[1]) == "print"; }

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<QCoreApplication> application;
  if (drawsPages(argc, argv)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QApplication>(argc, argv);
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
      args[0] == QLatin1String("help")) {
    printHelp();
    return args.isEmpty() ? 2 : 0;
  }
  // The verb whose words match the most leading arguments wins.
  const cli::Verb* best = nullptr;
  qsizetype bestWords = 0;
  for (const auto& v : cli::verbs()) {
    const QStringList words = v.name.split(QLatin1Char(' '));
    if (words.size() <= args.size() && args.mid(0, words.size()) == words && words.size() > bestWords) {
      best = &v;
      bestWords = words.size();
    }
  }
  if (!best) return cli::fail(QStringLiteral("nieznana czynność \"%1\"; kwz --help pokazuje listę").arg(args.join(' ')), 2);
  const QStringList rest = args.mid(bestWords);
  if (rest.contains(QLatin1String("--help"))) {
    cli::out(QStringLiteral("kwz %1 %2\n  %3").arg(best->name, best->usage, best->about));
    return 0;
  }
  // A store error a verb does not handle itself still ends with its
  // message and status 1, never with std::terminate.
  int status = 1;
  try {
    status = best->run(rest);
  } catch (const store::StoreError& e) {
    status = cli::fail(e.text());
  } catch (const std::exception& e) {
    status = cli::fail(QString::fromLocal8Bit(e.what()));
  }
  // A verb may leave a worker running (one stopped half way by an error):
  // it is interrupted and given a bounded time before the process goes.
  constexpr int kShutdownMs = 3000;
  if (!kwzlink::shutdownWorkers(kShutdownMs)) {
    cli::err(QStringLiteral("wątek komunikacji nie zakończył się"));
    return status == 0 ? 1 : status;
  }
  return status;
}
