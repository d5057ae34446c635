// The calculated fields: controller type names and on-line setting, process
// and controller names, product-identifier parts, sample texts.
#include <QSqlQuery>

#include "link/controllertypes.h"
#include "store/module/datamodule1.h"
#include "store/module/onlineregistration.h"

namespace store {

namespace {

QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// A sample's time field as shown: "hh:nn:ss" for the usual processes; for
// the older model, whose `Bits` mark days:hours:minutes storage, total
// hours and minutes.
QVariant cycleTimeText(const Record& r, const QString& field, int bits) {
  const auto ms = r.asTimeMs(field);
  if (!ms) return {};
  const DateTime t = DateTime::fromMs(*ms);
  if ((bits & 0x08) == 0) return t.timeText();
  const int h = t.hour(), m = t.minute(), s = t.second();
  if (((bits >> 4) & 0x0F) == 11) return two(h * 24 + m) + QLatin1Char(':') + two(s);
  return two(h) + QLatin1Char(':') + two(m);
}

}  // namespace

// The run of identifier characters where the mask holds `marker`, from its
// first occurrence for as long as the marker repeats.
QString TDataModule1::maskPart(const QString& id, const QString& mask, QChar marker) const {
  const int at = mask.indexOf(marker);
  if (at < 0) return {};
  int len = 0;
  while (at + len < mask.size() && mask[at + len] == marker) ++len;
  return id.mid(at, len);
}

void TDataModule1::wireCalculatedFields() {
  Tab_logger->addCalculatedField(QStringLiteral("OdLink1RegState"), FieldKind::Logical, [](const Record& r) {
    return QVariant(unpackLink1(r.asInt(QStringLiteral("Link_1"))).enabled);
  });
  Tab_logger->addCalculatedField(QStringLiteral("OdLink1RegMin"), FieldKind::Short, [](const Record& r) {
    return QVariant(unpackLink1(r.asInt(QStringLiteral("Link_1"))).minutes);
  });
  Tab_logger->addCalculatedField(QStringLiteral("Typ"), FieldKind::Alpha, [](const Record& r) {
    return QVariant(kwzlink::TypeDisplayName(r.text(QStringLiteral("TypSterow"))));
  });

  auto processFields = [this](Dataset& ds) {
    ds.addCalculatedField(QStringLiteral("Nazwa_sterownika"), FieldKind::Alpha, [this](const Record& r) {
      return QVariant(ControllerField(r.asInt(QStringLiteral("id_sterownika")), QStringLiteral("nazwasterow")));
    });
    ds.addCalculatedField(QStringLiteral("nazwa_procesu"), FieldKind::Alpha, [this](const Record& r) {
      const auto start = r.asDateTime(QStringLiteral("DataGodzina"));
      return QVariant(ProcessName(r.text(QStringLiteral("id_procesu")), r.asInt(QStringLiteral("nrProgramu")),
                                  r.asInt(QStringLiteral("id_sterownika")), start ? monthCode(*start) : 0,
                                  r.text(QStringLiteral("ID_Mask")))
                          .left(100));
    });
    for (int n = 1; n <= 7; ++n) {
      ds.addCalculatedField(QStringLiteral("T%1").arg(n), FieldKind::Alpha, [this, n](const Record& r) -> QVariant {
        if (idMode() != 2) return {};
        QString mask = r.text(QStringLiteral("ID_Mask"));
        if (mask.isEmpty()) mask = QStringLiteral("AAAAAAAA");
        const QString part = maskPart(r.text(QStringLiteral("id_procesu")), mask, QChar(u'0' + n));
        if (part.isEmpty()) return part;
        const QVariant opis = db_->scalar(
            QStringLiteral("SELECT \"opis\" FROM %1 WHERE \"ID\" = ?").arg(quoted(QStringLiteral("t%1").arg(n))),
            {part});
        return opis.isValid() ? opis.toString() : part;
      });
    }
  };
  processFields(*Tab_procmain);
  processFields(*onlineProcesses_);

  auto sampleFields = [this](Dataset& ds) {
    ds.addCalculatedField(QStringLiteral("nazwa_alarmu"), FieldKind::Alpha, [](const Record& r) {
      return QVariant(kwzlink::EventText(r.asInt(QStringLiteral("AlarmStatus"))).left(50));
    });
    ds.addCalculatedField(QStringLiteral("Temp_SmokeInt"), FieldKind::Number,
                          [](const Record& r) { return QVariant(r.asInt(QStringLiteral("Temp_Smoke")) * 0.1); });
    // The flags of the sample's own process: the master's record when the
    // table follows it, otherwise read once for the row.
    auto bitsOf = [this](const Record& r) {
      const qint64 lp = r.value(QStringLiteral("Lp_main")).toLongLong();
      if (Tab_procmain->active() && !Tab_procmain->isEmpty() &&
          Tab_procmain->value(QStringLiteral("Lp")).toLongLong() == lp)
        return Tab_procmain->asInt(QStringLiteral("Bits"));
      return db_->scalar(QStringLiteral("SELECT \"Bits\" FROM \"pro_main\" WHERE \"Lp\" = ?"), {lp}).toInt();
    };
    ds.addCalculatedField(QStringLiteral("ZadCzasCykluStr"), FieldKind::Alpha, [bitsOf](const Record& r) {
      return cycleTimeText(r, QStringLiteral("ZadCzasCyklu"), bitsOf(r));
    });
    ds.addCalculatedField(QStringLiteral("CzasCykluStr"), FieldKind::Alpha, [bitsOf](const Record& r) {
      return cycleTimeText(r, QStringLiteral("CzasCyklu"), bitsOf(r));
    });
  };
  sampleFields(*Tab_procdata);
  sampleFields(*onlineSamples_);
}

}  // namespace store
