// kwz user passwd: a user's password, read from standard input.
#include <QTextStream>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "store/access/passwords.h"
#include "store/module/toolaccess.h"

namespace {

// One line of standard input; on a terminal without echo, so the password
// never stands on the screen or in a screen capture.
QString readPassword() {
  termios saved{};
  // Echo is switched off only when standard input is a terminal whose attributes could be read;
  // piped input is read as it comes, with no prompt.
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    // The prompt goes to standard error, so standard output carries only the result message.
    std::fputs("Hasło: ", stderr);
  }
  QTextStream in(stdin);
  const QString line = in.readLine();
  // Restores the saved attributes; the newline replaces the one the user typed without echo.
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  return line;
}

int passwd(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data")}, {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  // Exactly one positional argument, the user code, is required; otherwise the exit status is 2,
  // as for bad options.
  if (opt.positional().size() != 1) return cli::fail(QStringLiteral("podaj kod użytkownika"), 2);
  const QString code = opt.positional().first();
  const QString password = readPassword();
  // An empty line, or no line at all, leaves the stored password unchanged and opens no data.
  if (password.isEmpty()) return cli::fail(QStringLiteral("Hasło nie zostało zmienione ! (puste hasło)"));
  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  store::Dataset& users = *dm->Tab_Haslo;
  try {
    // Besides locate succeeding, the current record's Kod_Oper must equal the code exactly before
    // anything is changed.
    if (!users.locate({QStringLiteral("Kod_Oper")}, {code}) || users.text(QStringLiteral("Kod_Oper")) != code)
      return cli::fail(QStringLiteral("Brak użytkownika o kodzie \"%1\"").arg(code));
    users.edit();
    // Only the hash of the password is stored, never the text read.
    users.setValue(QStringLiteral("Haslo"), store::passwords::hash(password));
    users.setDateTime(QStringLiteral("Modyfikacja"), Clock::current().now());
    users.post();
  } catch (const store::StoreError& e) {
    // The pending edit is cancelled before the failure is reported.
    users.cancel();
    return cli::fail(e.text());
  }
  cli::out(QStringLiteral("Hasło użytkownika %1 zostało zmienione").arg(code));
  return 0;
}

}  // namespace

KWZ_VERB(QStringLiteral("user passwd"), QStringLiteral("[--data KATALOG] KOD  (hasło ze standardowego wejścia)"),
         QStringLiteral("ustawia hasło użytkownika"), passwd);
