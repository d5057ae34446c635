// kwz-sim: simulated controller lines on pseudo-terminals.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "sim/ptyserver.h"
#include "sim/simulator.h"

namespace {

// Set by the signal handler and checked by the main loop between pumps.
volatile sig_atomic_t g_stop = 0;
// A self-pipe: the handler writes one byte to its write end, so a wait on the read end returns
// once stdin is no longer watched.
int g_wake[2] = {-1, -1};

void onSignal(int) {
  g_stop = 1;
  const char c = 0;
  // The result is ignored; nothing useful can be done about a failed write inside a handler.
  [[maybe_unused]] auto n = ::write(g_wake[1], &c, 1);
}

void say(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The first argument is the program name, so it is dropped.
  const sim::CommandLine cl = sim::parseCommandLine(app.arguments().mid(1));
  if (cl.help) {
    say(sim::commandLineHelp());
    return 0;
  }
  if (!cl.error.isEmpty()) {
    std::fprintf(stderr, "kwz-sim: %s\n", cl.error.toUtf8().constData());
    // Exit status 2 means a bad command line; setup failures below exit with 1.
    return 2;
  }

  // The pipe must exist before the handlers are installed, because a handler writes to it.
  if (::pipe(g_wake) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  sim::Simulator simulator;
  simulator.build(cl.plant);
  sim::PtyServer server;
  for (const auto& line : simulator.lines()) {
    const QString error = server.serve(*line, QDir(cl.dir).filePath(line->name()));
    if (!error.isEmpty()) {
      std::fprintf(stderr, "kwz-sim: %s\n", error.toUtf8().constData());
      return 1;
    }
    // Reports the line just served (the last one added) as its name, device path and link path.
    say(QStringLiteral("%1 %2 %3")
            .arg(line->name(), server.devicePath(server.lineCount() - 1), server.linkPath(server.lineCount() - 1)));
  }
  say(QStringLiteral("ready"));

  // Control commands from standard input, one a line, until it closes.
  int input = STDIN_FILENO;
  QByteArray pending;
  auto onInput = [&]() {
    char buffer[1024];
    const ssize_t n = ::read(input, buffer, sizeof buffer);
    // End of input or a read error stops the watch on stdin; the pump then waits on the wake pipe
    // instead, so a signal still ends the loop.
    if (n <= 0) {
      input = -1;
      return;
    }
    pending.append(buffer, n);
    qsizetype eol;
    // A partial line stays in pending until its newline arrives; each complete line that is not
    // blank is run, and its reply is printed.
    while ((eol = pending.indexOf('\n')) >= 0) {
      const QString command = QString::fromUtf8(pending.left(eol)).trimmed();
      pending.remove(0, eol + 1);
      if (!command.isEmpty()) say(simulator.command(command));
    }
  };
  while (!g_stop) {
    server.pump(50, input >= 0 ? input : g_wake[0],
                input >= 0 ? std::function<void()>(onInput) : std::function<void()>());
  }
  server.removeLinks();
  return 0;
}
