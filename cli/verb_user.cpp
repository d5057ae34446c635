// kwz user passwd: a user's password, read from standard input.
#include <QTextStream>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "store/access/passwords.h"
#include "store/module/toolaccess.h"

namespace {

int passwd(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data")}, {});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  if (opt.positional().size() != 1) return cli::fail(QStringLiteral("podaj kod użytkownika"), 2);
  const QString code = opt.positional().first();
  QTextStream in(stdin);
  const QString password = in.readLine();
  if (password.isEmpty()) return cli::fail(QStringLiteral("Hasło nie zostało zmienione ! (puste hasło)"));
  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  store::Dataset& users = *dm->Tab_Haslo;
  try {
    if (!users.locate({QStringLiteral("Kod_Oper")}, {code}) || users.text(QStringLiteral("Kod_Oper")) != code)
      return cli::fail(QStringLiteral("Brak użytkownika o kodzie \"%1\"").arg(code));
    users.edit();
    users.setValue(QStringLiteral("Haslo"), store::passwords::hash(password));
    users.setDateTime(QStringLiteral("Modyfikacja"), Clock::current().now());
    users.post();
  } catch (const store::StoreError& e) {
    users.cancel();
    return cli::fail(e.text());
  }
  cli::out(QStringLiteral("Hasło użytkownika %1 zostało zmienione").arg(code));
  return 0;
}

}  // namespace

KWZ_VERB(QStringLiteral("user passwd"), QStringLiteral("[--data KATALOG] KOD  (hasło ze standardowego wejścia)"),
         QStringLiteral("ustawia hasło użytkownika"), passwd);
