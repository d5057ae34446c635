// The archiver's condition entries as a settings file may hold them: each
// line read, written back and read again to the same condition, turned into
// a filter whose bound values match its placeholders, and the entries
// renumbered when tables are removed.
#include <fuzzer/FuzzedDataProvider.h>

#include "archiver/core/conditions.h"
#include "fuzz/support/quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::quietOnce();
  FuzzedDataProvider fdp(data, size);
  const int removed = fdp.ConsumeIntegralInRange<int>(0, 5);
  const QStringList entries =
      QString::fromUtf8(QByteArray::fromStdString(fdp.ConsumeRemainingBytesAsString())).split(QLatin1Char('\n'));
  const QStringList columns{QStringLiteral("Lp"), QStringLiteral("DataGodzina"), QStringLiteral("Id_procesu")};
  const DateTime threshold = DateTime::fromParts(2024, 5, 1).value();

  QList<archiver::Condition> rows;
  for (const QString& e : entries) {
    const auto c = archiver::parseCondition(e);
    if (!c) continue;
    if (c->table < 0 || c->table > 999) __builtin_trap();
    const auto back = archiver::parseCondition(archiver::formatCondition(*c));
    if (!back || !(*back == *c)) __builtin_trap();
    rows.append(*c);
  }
  const archiver::Filter f = archiver::buildFilter(rows, columns, threshold, QStringLiteral("m"));
  if (f.ok() && f.sql.count(QLatin1Char('?')) != f.binds.size()) __builtin_trap();
  // Every column in a filter is one of the table's, quoted.
  if (f.ok() && !f.empty() && f.sql.count(QStringLiteral("m.\"")) != f.binds.size()) __builtin_trap();
  archiver::conditionText(rows, threshold);

  const QStringList after = archiver::removeTables(entries, {removed});
  for (const QString& e : after) {
    const auto c = archiver::parseCondition(e);
    if (!c || c->table < 0) __builtin_trap();
  }
  return 0;
}
