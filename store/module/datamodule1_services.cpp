// The data module's services: lookups by controller, program and condition
// set, program steps, process deletion, on-line registration, the change
// log and the process-name rule. Lookups read through their own queries, so
// the tables the windows show keep their position.
#include <QSqlQuery>

#include "common/dialogs.h"
#include "store/engine/sqlvalue.h"
#include "store/module/datamodule1.h"

namespace store {

// The field name is checked against the physical table definition before it enters the SQL, and it
// is quoted using the definition's spelling. An unknown field, a missing controller or a
// StoreError all give an empty string.
QString TDataModule1::ControllerField(int controller, const QString& field) {
  try {
    const TableDef def = db_->physicalTable(QStringLiteral("logger"));
    const FieldDef* f = def.field(field);
    if (!f) return {};
    const QVariant v = db_->scalar(
        QStringLiteral("SELECT %1 FROM \"logger\" WHERE \"Id_numer\" = ?").arg(quoted(f->name)), {controller});
    // fieldText formats the value according to the field's kind. An invalid result, meaning no
    // matching row, gives an empty string.
    return v.isValid() ? fieldText(f->kind, v) : QString();
  } catch (const StoreError&) {
    return {};
  }
}

QString TDataModule1::ControllerTypeById(int controller) {
  return ControllerField(controller, QStringLiteral("TypSterow"));
}

// Only the first row with this name is used. An unknown name gives a default-constructed
// ControllerRef.
TDataModule1::ControllerRef TDataModule1::ControllerByName(const QString& name) {
  QSqlQuery q =
      db_->exec(QStringLiteral("SELECT \"Id_numer\", \"TypSterow\" FROM \"logger\" WHERE \"NazwaSterow\" = ?"), {name});
  if (!q.next()) return {};
  return {q.value(0).toInt(), q.value(1).toString()};
}

// An empty typeText returns every name. Sorting by id after name keeps duplicate names in a stable
// order.
QStringList TDataModule1::ControllerNamesOfType(const QString& typeText) {
  QStringList out;
  QSqlQuery q = db_->exec(
      QStringLiteral("SELECT \"NazwaSterow\", \"TypSterow\" FROM \"logger\" ORDER BY \"NazwaSterow\", \"Id_numer\""));
  // The type compared from its fourth character on: "TYP: pvx372" and
  // "typ: pvx372" name the same type.
  while (q.next())
    if (typeText.isEmpty() || q.value(1).toString().mid(3) == typeText.mid(3)) out.append(q.value(0).toString());
  return out;
}

int TDataModule1::NameOptionOf(int controller) {
  const QVariant v =
      db_->scalar(QStringLiteral("SELECT \"Opcja1\" FROM \"logger\" WHERE \"Id_numer\" = ?"), {controller});
  // A controller that is not found gives 0.
  return v.isValid() ? v.toInt() : 0;
}

std::optional<QString> TDataModule1::ProgramName(int program) {
  const QVariant v =
      db_->scalar(QStringLiteral("SELECT \"NAZWAPROCESU\" FROM \"pro_name_prog\" WHERE \"PROGRAM\" = ?"), {program});
  // nullopt tells a missing program apart from one whose name is empty.
  return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString TDataModule1::SetupControllerName() {
  // Uses the controller of the current Setup row. A closed or empty Setup table gives an empty
  // string.
  if (!Tab_Setup->active() || Tab_Setup->isEmpty()) return {};
  return ControllerField(Tab_Setup->asInt(QStringLiteral("ID_STEROWNIKA")), QStringLiteral("NazwaSterow"));
}

std::optional<QStringList> TDataModule1::ProgramNamesOfType(const QString& typeText) {
  // A closed Tab_Programy gives nullopt rather than an empty list, even though the names come from
  // a separate query.
  if (!Tab_Programy->active()) return std::nullopt;
  QStringList out;
  QSqlQuery q =
      db_->exec(QStringLiteral("SELECT \"Nazwa_programu\", \"Typ_sterownika\" FROM \"prg_main\" ORDER BY \"Id\""));
  // The type is compared exactly here, case included, whereas condition names below ignore case.
  while (q.next())
    if (typeText.isEmpty() || q.value(1).toString() == typeText) out.append(q.value(0).toString());
  return out;
}

std::optional<QStringList> TDataModule1::ConditionNamesOfType(const QString& typeText) {
  if (!Tab_prog_Warunki->active()) return std::nullopt;
  QStringList out;
  QSqlQuery q = db_->exec(
      QStringLiteral("SELECT \"Nazwa_warunku\", \"Typ_sterownika\" FROM \"prg_war\" ORDER BY \"ID_Sterownika\""));
  while (q.next())
    if (typeText.isEmpty() || q.value(1).toString().compare(typeText, Qt::CaseInsensitive) == 0)
      out.append(q.value(0).toString());
  return out;
}

// Updates the step of this program and number, or appends it if missing. Returns false after the
// user has been told of a failure.
bool TDataModule1::SaveProgramStep(int program, int step, int stepName, int hours, int minutes, int chamber, int core,
                                   int humidity) {
  Dataset& t = *Tab_Cykl;
  const bool attached = t.masterEnabled();
  const auto here = t.bookmark();
  bool ok = true;
  try {
    // The master link is switched off so that locate searches the steps of every program, not only
    // the detail rows of the current master.
    t.setMasterEnabled(false);
    if (t.locate({QStringLiteral("ID_Programu"), QStringLiteral("Numer_Kroku")}, {program, step})) {
      t.edit();
    } else {
      t.append();
      t.setValue(QStringLiteral("ID_Programu"), program);
      t.setValue(QStringLiteral("Numer_Kroku"), step);
    }
    t.setValue(QStringLiteral("ID_Nazwa_Kroku"), stepName);
    t.setValue(QStringLiteral("Ile_godzin"), hours);
    t.setValue(QStringLiteral("Ile_minut"), minutes);
    t.setValue(QStringLiteral("Temp_Komory"), chamber);
    t.setValue(QStringLiteral("Temp_Batonu"), core);
    t.setValue(QStringLiteral("Wilgotnosc"), humidity);
    t.post();
  } catch (const std::exception&) {
    // A failure cancels the pending row and shows a message instead of propagating.
    if (t.active()) t.cancel();
    Dialogs::current().information(QStringLiteral("Wystąpił błąd przy zapisie programu !"));
    ok = false;
  }
  // The master link and the position are restored after success and failure alike, but only while
  // the table is still open.
  if (t.active()) {
    t.setMasterEnabled(attached);
    if (here) t.gotoBookmark(here);
  }
  return ok;
}

bool TDataModule1::DeleteProgramSteps(int program) {
  try {
    // Deletes through SQL rather than through Tab_Cykl, then refreshes the table so it drops the
    // removed rows.
    db_->exec(QStringLiteral("DELETE FROM \"prg_cykl\" WHERE \"ID_Programu\" = ?"), {program});
    if (Tab_Cykl->active()) Tab_Cykl->refresh();
    return true;
  } catch (const StoreError&) {
    Dialogs::current().information(QStringLiteral("Wystąpił błąd przy porządkowaniu cykli programów !"));
    return false;
  }
}

// Deletes the samples and the process row in one transaction. When Tab_procmain is browsing on
// this same process, the row is removed through the table; otherwise it is deleted by SQL and the
// table is refreshed.
void TDataModule1::DeleteProcess(qint64 process) {
  Transaction tx(*db_);
  db_->exec(QStringLiteral("DELETE FROM \"pro_data\" WHERE \"Lp_main\" = ?"), {process});
  Dataset& main = *Tab_procmain;
  if (main.active() && main.state() == Dataset::State::Browse && !main.isEmpty() &&
      main.value(QStringLiteral("Lp")).toLongLong() == process) {
    main.remove();
  } else {
    db_->exec(QStringLiteral("DELETE FROM \"pro_main\" WHERE \"Lp\" = ?"), {process});
    if (main.active() && main.state() == Dataset::State::Browse) main.refresh();
  }
  tx.commit();
  // Refreshed after the commit, so the sample table no longer shows the deleted samples.
  if (Tab_procdata->active()) Tab_procdata->refresh();
}

// The post runs the handlers wired for onlineProcesses_, so the new process gets its mask and
// updates tmp_proc. Returns the Lp the post assigned. On failure the row is cancelled and the
// error rethrown.
qint64 TDataModule1::OpenOnlineProcess(int controller, int program, DateTime start) {
  Dataset& t = *onlineProcesses_;
  t.append();
  try {
    t.setValue(QStringLiteral("Id_sterownika"), controller);
    t.setDateTime(QStringLiteral("DataGodzina"), start);
    t.setValue(QStringLiteral("NrProgramu"), program);
    t.post();
  } catch (...) {
    t.cancel();
    throw;
  }
  return t.value(QStringLiteral("Lp")).toLongLong();
}

namespace {
// "hh:mm" as a time of day; hours beyond a day wrap, an empty text is 0:00.
std::int64_t hoursMinutes(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char(':'));
  if (text.trimmed().isEmpty()) return 0;
  // A missing minutes part reads as 0, as does any text that is not a number. For example, "26:30"
  // wraps to 2:30, which is (2*60+30)*60000 = 9000000 ms.
  const int h = parts.value(0).toInt(), m = parts.value(1).toInt();
  return ((h % 24) * 60LL + m) * 60'000;
}
}  // namespace

void TDataModule1::AppendOnlineSample(qint64 process, DateTime time, int cycle, int flags, const QString& chamber,
                                      const QString& core, const QString& humidity, const QString& setChamber,
                                      const QString& setHumidity, const QString& cycleTime,
                                      const QString& setCycleTime) {
  Dataset& t = *onlineSamples_;
  t.append();
  try {
    t.setValue(QStringLiteral("Lp_main"), process);
    t.setDateTime(QStringLiteral("DataGodz"), time);
    t.setValue(QStringLiteral("NrCyklu"), cycle);
    // Bit 0x40 selects phase 2 over phase 1, and bit 0x20 sets alarm status 9 instead of 0. Flags
    // 0x60 therefore give phase 2 with alarm 9.
    t.setValue(QStringLiteral("NrFazy"), (flags & 0x40) ? 2 : 1);
    t.setValue(QStringLiteral("AlarmStatus"), (flags & 0x20) ? 9 : 0);
    t.setValue(QStringLiteral("TempKomory"), chamber);
    t.setValue(QStringLiteral("TempBatonu"), core);
    t.setValue(QStringLiteral("Wilgotn"), humidity);
    t.setValue(QStringLiteral("ZadTempKomory"), setChamber);
    t.setValue(QStringLiteral("ZadWilgotn"), setHumidity);
    // Both cycle times are stored as milliseconds since midnight.
    t.setTimeMs(QStringLiteral("CzasCyklu"), hoursMinutes(cycleTime));
    t.setTimeMs(QStringLiteral("ZadCzasCyklu"), hoursMinutes(setCycleTime));
    t.post();
  } catch (...) {
    t.cancel();
    throw;
  }
}

// Pairs with AttachSamples, which undoes these steps in reverse order.
void TDataModule1::DetachSamples() {
  Tab_procmain->disableControls();
  Tab_procdata->disableControls();
  Tab_procdata->setMasterEnabled(false);
}

void TDataModule1::AttachSamples() {
  // The samples are reattached to their master before the controls come back.
  Tab_procdata->setMasterEnabled(true);
  Tab_procdata->enableControls();
  Tab_procmain->enableControls();
}

// The lookups of one row: a query each, through the statements the
// database keeps prepared.
class TDataModule1::DirectLookups : public NameLookups {
 public:
  explicit DirectLookups(TDataModule1& dm) : dm_(dm) {}
  // When no row matches, the result is nullopt. If several rows match, the last one visited is
  // kept.
  std::optional<Controller> controller(int id) override {
    std::optional<Controller> out;
    dm_.db_->each(QStringLiteral("SELECT \"NazwaSterow\", \"Opcja1\" FROM \"logger\" WHERE \"Id_numer\" = ?"), {id},
                  [&](const QSqlQuery& q) {
                    out = Controller{q.value(0).toString(), q.value(1).toInt()};
                  });
    return out;
  }
  std::optional<QString> programName(int program) override { return dm_.ProgramName(program); }
  // Goes through nameSource, so an external product base is answered from memory instead of from
  // pro_name.
  std::optional<QString> productName(const QString& key) override { return dm_.nameSource.lookup(*dm_.db_, key); }
  int monthPrefix(int code) override {
    // A missing month row gives 0, since an invalid QVariant converts to 0.
    return dm_.db_->scalar(QStringLiteral("SELECT \"Prefix\" FROM \"temp_id\" WHERE \"Rm\" = ?"), {code}).toInt();
  }
  std::optional<QString> description(int reg, const QString& id) override {
    const QVariant v = dm_.db_->scalar(
        QStringLiteral("SELECT \"opis\" FROM %1 WHERE \"ID\" = ?").arg(quoted(QStringLiteral("t%1").arg(reg))), {id});
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
  }

 private:
  TDataModule1& dm_;
};

std::unique_ptr<NameLookups> TDataModule1::directLookups() { return std::make_unique<DirectLookups>(*this); }

NameRuleSettings TDataModule1::nameRuleSettings() const {
  // Collects the id mode, the station's flag for id 0000, and whether the name source is external.
  return {idMode(), options_.settings.flag(StationSettings::NameForId0000), nameSource.external()};
}

QString TDataModule1::ProcessName(const QString& productId, int program, int controller, int code,
                                  const QString& mask) {
  // Builds the lookups on the stack for this one call, so each name it needs is a fresh query.
  DirectLookups lookups(*this);
  return processNameRule(lookups, nameRuleSettings(), productId, program, controller, code, mask);
}

}  // namespace store
