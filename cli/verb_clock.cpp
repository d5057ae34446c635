// kwz clock set: a controller's date and time set to the PC's clock or to
// the time given, the way the clock dialog does it (worker thread, command
// 115).
#include <QRegularExpression>

#include "cli/controllertarget.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "common/clock.h"
#include "link/controllertypes.h"
#include "link/maintenance.h"
#include "link/twatekrs.h"

namespace {

using namespace kwzlink;

constexpr int kFirstYear = 1901;  // a year the controller's two digits can tell apart
constexpr int kLastYear = 2099;

int set(const QStringList& args) {
  cli::Options opt(args, cli::controllerValuedOptions() << QStringLiteral("time"), cli::controllerFlags());
  std::optional<DateTime> given;
  if (opt.has(QStringLiteral("time"))) {
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"));
    const QString text = opt.value(QStringLiteral("time"));
    given = form.match(text).hasMatch() ? DateTime::parse(text) : std::nullopt;
    if (!given) return cli::fail(QStringLiteral("Opcja --time: oczekiwano \"rrrr-mm-dd gg:mm:ss\""), 2);
    if (given->year() < kFirstYear || given->year() > kLastYear)
      return cli::fail(QStringLiteral("Opcja --time: rok spoza %1-%2").arg(kFirstYear).arg(kLastYear), 2);
  }
  int status = 0;
  auto target = cli::openControllerTarget(opt, &status);
  if (!target) return status;
  if (target->record.typeText == kTdzTypeText)
    return cli::fail(QStringLiteral("Wybrana funkcja jest niedostępna dla:  TDZ 6000"));
  // The PC's time of this moment, when none is given.
  const DateTime at = given.value_or(Clock::current().now());
  ClockBlock block = ClockBlockOf(at);
  const ResultCode result =
      cli::runWorkerCommand(target->record, command::SetClock, reinterpret_cast<std::intptr_t>(&block));
  cli::out(at.dateTimeText());
  cli::out(cli::resultLine(result));
  return result == rc::Ok ? 0 : 1;
}

}  // namespace

KWZ_VERB(
    QStringLiteral("clock set"),
    QStringLiteral("[--data KATALOG] --controller ID [--time \"rrrr-mm-dd gg:mm:ss\"] [--device ŚCIEŻKA] [--trace]"),
    QStringLiteral("ustawia datę i czas sterownika: podane albo bieżące z komputera"), set);
