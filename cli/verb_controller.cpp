// kwz controller add / list: the controller records.
#include <QJsonArray>
#include <QJsonDocument>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/verbs.h"
#include "platform/termiosport.h"
#include "store/engine/recordjson.h"
#include "store/module/toolaccess.h"

namespace {

// The speeds a controller record can name: the port sets them and the
// record's field holds them.
constexpr int kMaxRecordSpeed = 32767;
// Lists the standard speeds that fit the record's field and that termiosSpeed maps to a non-zero
// value; only the error message uses it. With the 32767 limit, 38400, 57600 and 115200 never
// appear.
QStringList allowedSpeeds() {
  QStringList out;
  for (int s : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
    if (s <= kMaxRecordSpeed && platform::termiosSpeed(s) != 0) out.append(QString::number(s));
  return out;
}

// Only --name is required. Each numeric option left out is simply not set on the new row.
int add(const QStringList& args) {
  cli::Options opt(
      args,
      {QStringLiteral("data"), QStringLiteral("name"), QStringLiteral("com"), QStringLiteral("addr"),
       QStringLiteral("speed"), QStringLiteral("proto"), QStringLiteral("type"), QStringLiteral("option1"),
       QStringLiteral("clear-buffer")},
      {});
  // The first check catches unknown or malformed options. The one after the number conversions
  // catches values out of range, such as --addr 300.
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  const QString name = opt.value(QStringLiteral("name")).trimmed();
  if (name.isEmpty()) return cli::fail(QStringLiteral("Pozycja \"Nazwa sterownika\" musi być wypełniona"), 2);
  const auto com = opt.number(QStringLiteral("com"), 1, 8);
  const auto addr = opt.number(QStringLiteral("addr"), 0, 255);
  // The range check lets any speed from 1200 to 32767 through. The termios check below narrows
  // that further, so 14400 passes the range but is refused when termiosSpeed gives 0 for it.
  const auto speed = opt.number(QStringLiteral("speed"), 1200, 32767);
  const auto proto = opt.number(QStringLiteral("proto"), 0, 1);
  const auto option1 = opt.number(QStringLiteral("option1"), 0, 1);
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  // Only what the port can set and the record can hold: any other speed
  // would leave the controller unreachable.
  if (speed && (platform::termiosSpeed(*speed) == 0))
    return cli::fail(QStringLiteral("Opcja --speed: port nie ustawi prędkości %1 bit/s (dozwolone: %2)")
                         .arg(*speed)
                         .arg(allowedSpeeds().join(QStringLiteral(", "))),
                     2);
  // The window's default: the buffer is cleared after each download.
  const QString clear = opt.value(QStringLiteral("clear-buffer"), QStringLiteral("yes"));
  // Only the exact lower-case words are accepted: "Yes" or "1" are refused with status 2.
  if (clear != QLatin1String("yes") && clear != QLatin1String("no"))
    return cli::fail(QStringLiteral("Opcja --clear-buffer: \"%1\" to ani yes, ani no").arg(clear), 2);
  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  store::Dataset& t = *dm->Tab_logger;
  try {
    // Append, the setValue calls and post form one unit. On any StoreError the pending row is
    // cancelled before the error is printed.
    t.append();
    t.setValue(QStringLiteral("NazwaSterow"), name);
    if (com) t.setValue(QStringLiteral("Com"), *com);
    if (addr) t.setValue(QStringLiteral("Adres485"), *addr);
    if (speed) t.setValue(QStringLiteral("Vtrans"), *speed);
    if (proto) t.setValue(QStringLiteral("PROTOKOL"), *proto);
    if (option1) t.setValue(QStringLiteral("Opcja1"), *option1);
    t.setValue(QStringLiteral("KasujBufor"), clear == QLatin1String("yes"));
    // TypSterow is written only when --type is given, and then even if its value is empty.
    if (opt.has(QStringLiteral("type"))) t.setValue(QStringLiteral("TypSterow"), opt.value(QStringLiteral("type")));
    t.post();
  } catch (const store::StoreError& e) {
    t.cancel();
    return cli::fail(e.text());
  }
  // Id_numer is read from the current row after post and printed as the only output.
  cli::out(QString::number(t.asInt(QStringLiteral("Id_numer"))));
  return 0;
}

int list(const QStringList& args) {
  cli::Options opt(args, {QStringLiteral("data")}, {QStringLiteral("json")});
  if (!opt.ok()) return cli::fail(opt.error(), 2);
  QString error;
  auto dm = store::openForTool(opt.value(QStringLiteral("data")), &error);
  if (!dm) return cli::fail(error);
  store::Dataset& t = *dm->Tab_logger;
  QStringList fields;
  // Every field of the table definition plus "Typ", which is not in the definition, so each JSON
  // row also carries the type.
  for (const auto& f : t.definition().fields) fields.append(f.name);
  fields.append(QStringLiteral("Typ"));
  QJsonArray rows;
  // Rows are always collected for JSON, but the array is printed once, after the loop, and only
  // with --json. Without it one tab-separated line is printed per row.
  for (t.first(); !t.eof(); t.next()) {
    rows.append(store::recordToJson(t.current(), fields));
    if (!opt.has(QStringLiteral("json")))
      cli::out(QStringLiteral("%1\t%2\t%3\tCOM%4\tadres %5\t%6 bit/s")
                   .arg(t.text(QStringLiteral("Id_numer")), t.text(QStringLiteral("NazwaSterow")),
                        t.text(QStringLiteral("Typ")), t.text(QStringLiteral("Com")),
                        t.text(QStringLiteral("Adres485")), t.text(QStringLiteral("Vtrans"))));
  }
  if (opt.has(QStringLiteral("json"))) cli::outJson(QJsonDocument(rows));
  return 0;
}

}  // namespace

KWZ_VERB(
    QStringLiteral("controller add"),
    QStringLiteral("[--data KATALOG] --name N --com C --addr A --speed S --proto P [--type TEKST] [--option1 0|1] "
                   "[--clear-buffer yes|no]"),
    QStringLiteral("dopisuje sterownik i wypisuje jego Id_numer"), add);
KWZ_VERB(QStringLiteral("controller list"), QStringLiteral("[--data KATALOG] [--json]"),
         QStringLiteral("sterowniki w kolejności nazw, z polami i typem"), list);
