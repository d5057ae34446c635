// The calculated fields: controller type names and on-line setting, process
// and controller names, product-identifier parts, sample texts.
#include <QSqlQuery>
#include <array>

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

QString controllerNameOf(NameLookups& lookups, const Record& r) {
  const auto c = lookups.controller(r.asInt(QStringLiteral("Id_sterownika")));
  return c ? c->name : QString();
}

QString processNameOf(NameLookups& lookups, const NameRuleSettings& settings, const Record& r) {
  const auto start = r.asDateTime(QStringLiteral("DataGodzina"));
  return processNameRule(lookups, settings, r.text(QStringLiteral("Id_procesu")), r.asInt(QStringLiteral("NrProgramu")),
                         r.asInt(QStringLiteral("Id_sterownika")), start ? monthCode(*start) : 0,
                         r.text(QStringLiteral("ID_Mask")))
      .left(100);
}

}  // namespace

// The rule runs over all the rows with lookups that note what they do not
// know; the noted keys are read a table at a time and the rule runs again.
// Each round can only ask for what the previous answers made necessary (a
// controller's option, a month's prefix), so a few rounds settle every row;
// the values are set only from a round that asked for nothing new. What was
// read serves the next batches until the database changes.
void TDataModule1::calculateProcessBatch(const Dataset& ds, const std::vector<const Row*>& rows) {
  const int nameIndex = ds.calculatedIndex(QStringLiteral("nazwa_procesu"));
  const int controllerIndex = ds.calculatedIndex(QStringLiteral("Nazwa_sterownika"));
  const NameRuleSettings settings = nameRuleSettings();
  NameCache& cache = nameCache_;
  const QByteArray stamp = databaseChangeStamp(*db_);
  const void* external = nameSource.products();
  if (!cache.lookups || cache.stamp != stamp || !(cache.settings == settings) || cache.external != external) {
    cache.lookups = std::make_unique<BatchLookups>(*db_, nameSource);
    cache.stamp = stamp;
    cache.settings = settings;
    cache.external = external;
  }
  BatchLookups& lookups = *cache.lookups;
  const int perRow = settings.idMode == 2 ? 9 : 2;
  std::array<int, 7> registerIndex{};
  for (int n = 1; n <= 7 && perRow == 9; ++n) registerIndex[n - 1] = ds.calculatedIndex(QStringLiteral("T%1").arg(n));
  std::vector<QString> values(rows.size() * perRow);
  // A row whose values were computed without a lookup that found nothing
  // known is settled: later rounds compute only the rows still open.
  std::vector<bool> settled(rows.size(), false);
  try {
    for (int round = 0; round < 5; ++round) {
      bool open = false;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (settled[i]) continue;
        const Record r(ds, *rows[i]);
        const int missesBefore = lookups.misses();
        auto v = values.begin() + static_cast<std::ptrdiff_t>(i * perRow);
        *v++ = controllerNameOf(lookups, r);
        *v++ = processNameOf(lookups, settings, r);
        if (settings.idMode == 2) {
          const QString id = r.text(QStringLiteral("Id_procesu")), mask = r.text(QStringLiteral("ID_Mask"));
          for (int n = 1; n <= 7; ++n) *v++ = registerDescription(lookups, n, id, mask);
        }
        settled[i] = lookups.misses() == missesBefore;
        open = open || !settled[i];
      }
      if (!open) {
        auto v = values.begin();
        for (const Row* row : rows) {
          ds.setCalculated(*row, controllerIndex, *v++);
          ds.setCalculated(*row, nameIndex, *v++);
          for (int n = 0; n < 7 && perRow == 9; ++n) ds.setCalculated(*row, registerIndex[n], *v++);
        }
        return;
      }
      lookups.resolve();
    }
  } catch (const StoreError&) {
    // Left to the rows' own lookups, which show a failure as the rule says.
    cache.lookups.reset();
  }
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

  addProcessFields(*Tab_procmain);
  addProcessFields(*onlineProcesses_);
  // The flags of the sample's own process: the master's record when the
  // table follows it, otherwise read once for the row.
  auto bitsOf = [this](const Record& r) {
    const qint64 lp = r.value(QStringLiteral("Lp_main")).toLongLong();
    if (Tab_procmain->active() && !Tab_procmain->isEmpty() &&
        Tab_procmain->value(QStringLiteral("Lp")).toLongLong() == lp)
      return Tab_procmain->asInt(QStringLiteral("Bits"));
    return db_->scalar(QStringLiteral("SELECT \"Bits\" FROM \"pro_main\" WHERE \"Lp\" = ?"), {lp}).toInt();
  };
  addSampleFields(*Tab_procdata, bitsOf);
  addSampleFields(*onlineSamples_, bitsOf);
}

void TDataModule1::addProcessFields(Dataset& ds) {
  {
    ds.addCalculatedField(QStringLiteral("Nazwa_sterownika"), FieldKind::Alpha, [this](const Record& r) {
      const auto lookups = directLookups();
      return QVariant(controllerNameOf(*lookups, r));
    });
    ds.addCalculatedField(QStringLiteral("nazwa_procesu"), FieldKind::Alpha, [this](const Record& r) {
      const auto lookups = directLookups();
      return QVariant(processNameOf(*lookups, nameRuleSettings(), r));
    });
    for (int n = 1; n <= 7; ++n) {
      ds.addCalculatedField(QStringLiteral("T%1").arg(n), FieldKind::Alpha, [this, n](const Record& r) -> QVariant {
        if (idMode() != 2) return {};
        const auto lookups = directLookups();
        return registerDescription(*lookups, n, r.text(QStringLiteral("Id_procesu")),
                                   r.text(QStringLiteral("ID_Mask")));
      });
    }
    ds.setBatchCalculation(
        [this](const Dataset& d, const std::vector<const Row*>& rows) { calculateProcessBatch(d, rows); });
  }
}

void TDataModule1::addSampleFields(Dataset& ds, const std::function<int(const Record&)>& bitsOf) {
  {
    ds.addCalculatedField(QStringLiteral("nazwa_alarmu"), FieldKind::Alpha, [](const Record& r) {
      return QVariant(kwzlink::EventText(r.asInt(QStringLiteral("AlarmStatus"))).left(50));
    });
    ds.addCalculatedField(QStringLiteral("Temp_SmokeInt"), FieldKind::Number,
                          [](const Record& r) { return QVariant(r.asInt(QStringLiteral("Temp_Smoke")) * 0.1); });
    ds.addCalculatedField(QStringLiteral("ZadCzasCykluStr"), FieldKind::Alpha, [bitsOf](const Record& r) {
      return cycleTimeText(r, QStringLiteral("ZadCzasCyklu"), bitsOf(r));
    });
    ds.addCalculatedField(QStringLiteral("CzasCykluStr"), FieldKind::Alpha, [bitsOf](const Record& r) {
      return cycleTimeText(r, QStringLiteral("CzasCyklu"), bitsOf(r));
    });
  }
}

std::unique_ptr<Dataset> TDataModule1::newProcessListTable() {
  auto ds = table(QStringLiteral("pro_main"));
  ds->setIndexName(QStringLiteral("ind_data"));
  addProcessFields(*ds);
  const auto c = processFilter.condition();
  ds->setFilterCondition(c.sql, c.binds);
  ds->setFiltered(true);
  ds->open();
  return ds;
}

std::unique_ptr<Dataset> TDataModule1::newSampleTable(qint64 process) {
  auto ds = table(QStringLiteral("pro_data"));
  ds->setIndexName(QStringLiteral("Lp_main"));
  const int bits = db_->scalar(QStringLiteral("SELECT \"Bits\" FROM \"pro_main\" WHERE \"Lp\" = ?"), {process}).toInt();
  addSampleFields(*ds, [bits](const Record&) { return bits; });
  ds->setFilterCondition(QStringLiteral("\"Lp_main\" = ?"), {process});
  ds->setFiltered(true);
  ds->open();
  return ds;
}

}  // namespace store
