/*
 * Converts program text of the form "N:cycles[@product]" to a ProgramSpec and back, checking every
 * field against the widths of the ring's records. parseProgram first splits off the product after
 * '@', then reads the number before ':', then the ';'-separated cycles of four or five '/' fields.
 * programText always writes the phase, so every cycle it writes has five fields and parses back to
 * an equal spec.
 */
#include "sim/program.h"

#include <QStringList>

namespace sim {

namespace {

// Surrounding blanks are ignored; the bounds are inclusive.
std::optional<int> number(const QString& text, int min, int max) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace

std::optional<ProgramSpec> parseProgram(const QString& text, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<ProgramSpec> {
    // Each message quotes the whole program text before the reason.
    if (error) *error = QStringLiteral("zły program \"%1\": %2").arg(text, why);
    return std::nullopt;
  };
  QString body = text.trimmed();
  ProgramSpec p;
  const auto at = body.indexOf(QLatin1Char('@'));
  if (at >= 0) {
    p.productId = body.mid(at + 1).trimmed();
    body = body.left(at);
    // The product must be exactly eight ASCII digits.
    if (p.productId.size() != 8 || !std::all_of(p.productId.cbegin(), p.productId.cend(),
                                                [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
      return fail(QStringLiteral("identyfikator produktu to 8 cyfr"));
  }
  const auto colon = body.indexOf(QLatin1Char(':'));
  // A missing colon, or one at the start with no number before it, fails.
  if (colon <= 0) return fail(QStringLiteral("oczekiwano NUMER:cykle"));
  // The ring keeps the program number in 6 bits.
  const auto n = number(body.left(colon), 1, 63);
  if (!n) return fail(QStringLiteral("numer programu 1..63"));
  p.number = *n;
  // Empty segments are skipped, so a trailing ';' is allowed.
  const QStringList cycles = body.mid(colon + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // Cycle numbers take 5 bits in the ring.
  if (cycles.isEmpty() || cycles.size() > 31) return fail(QStringLiteral("od 1 do 31 cykli"));
  for (const QString& c : cycles) {
    const QStringList f = c.split(QLatin1Char('/'));
    if (f.size() < 4 || f.size() > 5) return fail(QStringLiteral("cykl to MINUTY/KOMORA/BATON/WILGOTNOŚĆ[/FAZA]"));
    // Field widths of the ring's cycle record: duration up to 127 h 59 min,
    // set temperatures 9 bits, humidity 7 bits, phase 5 bits.
    const auto minutes = number(f[0], 1, 127 * 60 + 59);
    const auto chamber = number(f[1], 0, 511);
    const auto core = number(f[2], 0, 511);
    const auto humidity = number(f[3], 0, 100);
    // Without a fifth field the phase is 1.
    const auto phase = f.size() == 5 ? number(f[4], 1, 31) : std::optional<int>(1);
    if (!minutes || !chamber || !core || !humidity || !phase)
      return fail(QStringLiteral("zła wartość w cyklu %1").arg(c));
    p.cycles.append(CycleSpec{*minutes, *chamber, *core, *humidity, *phase});
  }
  return p;
}

// A program numbered 5 with one cycle of 30/60/40/50 and phase 1 gives "5:30/60/40/50/1", with
// "@product" added only when one is set.
QString programText(const ProgramSpec& program) {
  QStringList cycles;
  for (const CycleSpec& c : program.cycles)
    cycles << QStringLiteral("%1/%2/%3/%4/%5").arg(c.minutes).arg(c.chamber).arg(c.core).arg(c.humidity).arg(c.phase);
  QString text = QStringLiteral("%1:%2").arg(program.number).arg(cycles.join(QLatin1Char(';')));
  if (!program.productId.isEmpty()) text += QLatin1Char('@') + program.productId;
  return text;
}

}  // namespace sim
