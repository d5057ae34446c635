/*
 * Reads and writes technological programs, their steps and the controllers' slot mappings, and
 * moves programs between the database and a ProgramTransferBuffer. Multi-row writes run inside an
 * immediate transaction that is committed only when every statement succeeded. A StoreError skips
 * the commit, shows a message and returns a failure result. Every path that changes rows ends in
 * refreshTables, and change-log entries are written only after a commit. slotProgram decides which
 * slots take part in sending and comparing.
 */
#include "store/module/programstore.h"

#include <QSqlQuery>

#include "common/dialogs.h"
#include "store/module/datamodule1.h"

namespace store {

using kwzlink::ProgramStep;
using kwzlink::ProgramTransferBuffer;

namespace {

const QString kStepSaveFailed = QStringLiteral("Wystąpił błąd przy zapisie programu !");
const QString kStepClearFailed = QStringLiteral("Wystąpił błąd przy porządkowaniu cykli programów !");
constexpr int kProgramLogCode = 1082;
constexpr int kStepsLogCode = 1081;

// This is an upsert keyed on program and step number, so saving a step that exists replaces its
// values instead of adding a second row.
void writeStep(Database& db, int program, int number, const ProgramStep& s) {
  db.exec(QStringLiteral("INSERT INTO \"prg_cykl\" (\"ID_Programu\", \"Numer_Kroku\", \"ID_Nazwa_Kroku\", "
                         "\"Ile_godzin\", \"Ile_minut\", \"Temp_Komory\", \"Temp_Batonu\", \"Wilgotnosc\") "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (\"ID_Programu\", \"Numer_Kroku\") DO UPDATE SET "
                         "\"ID_Nazwa_Kroku\" = excluded.\"ID_Nazwa_Kroku\", \"Ile_godzin\" = excluded.\"Ile_godzin\", "
                         "\"Ile_minut\" = excluded.\"Ile_minut\", \"Temp_Komory\" = excluded.\"Temp_Komory\", "
                         "\"Temp_Batonu\" = excluded.\"Temp_Batonu\", \"Wilgotnosc\" = excluded.\"Wilgotnosc\""),
          {program, number, s.stepName, s.hours, s.minutes, s.chamber, s.core, s.humidity}, QStringLiteral("prg_cykl"));
}

}  // namespace

std::optional<int> ProgramStore::findProgram(const QString& name, const QString& typeText) {
  const QVariant v = dm_.database().scalar(
      QStringLiteral("SELECT \"Id\" FROM \"prg_main\" WHERE \"Nazwa_programu\" = ? AND \"Typ_sterownika\" = ?"),
      {name, typeText});
  return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

std::optional<QString> ProgramStore::programName(int program) {
  const QVariant v =
      dm_.database().scalar(QStringLiteral("SELECT \"Nazwa_programu\" FROM \"prg_main\" WHERE \"Id\" = ?"), {program});
  return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

ProgramSteps ProgramStore::steps(int program) {
  ProgramSteps out;
  dm_.database().each(
      QStringLiteral("SELECT \"Numer_Kroku\", \"ID_Nazwa_Kroku\", \"Ile_godzin\", \"Ile_minut\", \"Temp_Komory\", "
                     "\"Temp_Batonu\", \"Wilgotnosc\" FROM \"prg_cykl\" WHERE \"ID_Programu\" = ? ORDER BY 1"),
      {program}, [&](const QSqlQuery& q) {
        ProgramStep s;
        // Step name, hours and minutes are narrowed to 8 bits, so a stored value above 255 wraps.
        s.stepName = static_cast<std::uint8_t>(q.value(1).toInt());
        s.hours = static_cast<std::uint8_t>(q.value(2).toInt());
        s.minutes = static_cast<std::uint8_t>(q.value(3).toInt());
        s.chamber = q.value(4).toInt();
        s.core = q.value(5).toInt();
        s.humidity = q.value(6).toInt();
        // Rows are keyed by step number, so the map keeps the same gaps as the table.
        out[q.value(0).toInt()] = s;
      });
  return out;
}

bool ProgramStore::saveSteps(int program, const ProgramSteps& used) {
  Database& db = dm_.database();
  try {
    Transaction tx(db, Transaction::Lock::Immediate);
    for (const auto& [number, step] : used) writeStep(db, program, number, step);
    // Only numbers 1-25 are cleared. A step above 25 that is not in used stays in the table, while
    // a step in used is written whatever its number.
    for (int number = 1; number <= kHighestStep; ++number)
      if (!used.contains(number))
        db.exec(QStringLiteral("DELETE FROM \"prg_cykl\" WHERE \"ID_Programu\" = ? AND \"Numer_Kroku\" = ?"),
                {program, number});
    tx.commit();
  } catch (const StoreError&) {
    refreshTables();
    Dialogs::current().information(kStepSaveFailed);
    return false;
  }
  refreshTables();
  // The steps of one program saved together are one change.
  dm_.LogEvent(kStepsLogCode, 0, 0);
  return true;
}

bool ProgramStore::deleteProgram(int program) {
  Database& db = dm_.database();
  try {
    Transaction tx(db, Transaction::Lock::Immediate);
    db.exec(QStringLiteral("DELETE FROM \"prg_cykl\" WHERE \"ID_Programu\" = ?"), {program});
    // A slot left naming a deleted program would name whatever program
    // gets its number next.
    db.exec(QStringLiteral("DELETE FROM \"prg_map\" WHERE \"ID_programu\" = ?"), {program});
    db.exec(QStringLiteral("DELETE FROM \"prg_main\" WHERE \"Id\" = ?"), {program});
    tx.commit();
  } catch (const StoreError& e) {
    refreshTables();
    Dialogs::current().error(e.text());
    return false;
  }
  refreshTables();
  return true;
}

std::optional<ProgramStore::Mapping> ProgramStore::mapping(int controller, int slotNumber) {
  std::optional<Mapping> out;
  dm_.database().each(QStringLiteral("SELECT \"ID_programu\", \"Typ_sterow\" FROM \"prg_map\" "
                                     "WHERE \"ID_Sterownika\" = ? AND \"Numer_w_Sterow\" = ?"),
                      {controller, slotNumber}, [&](const QSqlQuery& q) {
                        // If several rows match, the last one read wins; no row leaves the result
                        // empty.
                        out = Mapping{q.value(0).toInt(), q.value(1).toString()};
                      });
  return out;
}

void ProgramStore::assign(int controller, int slotNumber, int program, const QString& typeText) {
  // The type text is truncated to 20 characters before it is stored. A slot that already has a
  // mapping is updated in place.
  dm_.database().exec(QStringLiteral("INSERT INTO \"prg_map\" (\"ID_Sterownika\", \"Numer_w_Sterow\", \"ID_programu\", "
                                     "\"Typ_sterow\") VALUES (?, ?, ?, ?) ON CONFLICT (\"ID_Sterownika\", "
                                     "\"Numer_w_Sterow\") DO UPDATE SET \"ID_programu\" = excluded.\"ID_programu\", "
                                     "\"Typ_sterow\" = excluded.\"Typ_sterow\""),
                      {controller, slotNumber, program, typeText.left(20)}, QStringLiteral("prg_map"));
  refreshTables();
}

void ProgramStore::clearSlot(int controller, int slotNumber) {
  dm_.database().exec(QStringLiteral("DELETE FROM \"prg_map\" WHERE \"ID_Sterownika\" = ? AND \"Numer_w_Sterow\" = ?"),
                      {controller, slotNumber});
  refreshTables();
}

void ProgramStore::clearSlots(int controller, int count) {
  // This clears slots 1 to count inclusive; a count below 1 deletes nothing.
  dm_.database().exec(QStringLiteral("DELETE FROM \"prg_map\" WHERE \"ID_Sterownika\" = ? AND \"Numer_w_Sterow\" "
                                     "BETWEEN 1 AND ?"),
                      {controller, count});
  refreshTables();
}

std::optional<int> ProgramStore::slotProgram(int controller, int slotNumber, const QString& typeText) {
  const std::optional<Mapping> m = mapping(controller, slotNumber);
  // Type text compares ignoring letter case, so a mapping made under a different type reads as no
  // program. A mapping whose program row is gone also reads as none.
  if (!m || m->typeText.compare(typeText, Qt::CaseInsensitive) != 0) return std::nullopt;
  if (!programName(m->program)) return std::nullopt;
  return m->program;
}

QString ProgramStore::receivedName(const ProgramTransferBuffer& buffer, int slot) {
  // A controller pads its names with blanks; a name of blanks is none.
  QString name = buffer.names[static_cast<std::size_t>(slot)];
  while (name.endsWith(QLatin1Char(' '))) name.chop(1);
  // A blank name falls back to the one-based slot number padded to two characters. For example,
  // slot 4 gives " 5" and so "Odebrany -  5".
  if (name.isEmpty()) name = QString::asprintf("%2d", slot + 1);
  return QStringLiteral("Odebrany - ") + name;
}

std::optional<QList<int>> ProgramStore::saveReceived(const ProgramTransferBuffer& buffer, const QString& typeText) {
  Database& db = dm_.database();
  QList<int> ids;
  // This tracks the phase in progress, so the catch shows the message of the step that threw.
  QString failure = kStepSaveFailed;
  try {
    Transaction tx(db, Transaction::Lock::Immediate);
    for (int slot = 0; slot < ProgramTransferBuffer::kControllerPrograms; ++slot) {
      if (!buffer.isSelected(slot)) continue;
      failure = kStepSaveFailed;
      // The name is truncated to 50 characters before both the lookup and the insert, so a program
      // is found again under the same stored name.
      const QString name = receivedName(buffer, slot).left(50);
      std::optional<int> id = findProgram(name, typeText);
      if (id) {
        // An existing program keeps its id, and its steps are replaced below. Only its number
        // changes, to the 0-based slot.
        db.exec(QStringLiteral("UPDATE \"prg_main\" SET \"Numer_programu\" = ? WHERE \"Id\" = ?"), {slot, *id},
                QStringLiteral("prg_main"));
      } else {
        db.exec(QStringLiteral("INSERT INTO \"prg_main\" (\"Nazwa_programu\", \"Numer_programu\", "
                               "\"Typ_sterownika\") VALUES (?, ?, ?)"),
                {name, slot, typeText.left(20)}, QStringLiteral("prg_main"));
        // The new row's id is found again by name and type. If that fails, throwing abandons the
        // whole transaction without a commit.
        id = findProgram(name, typeText);
        if (!id) throw StoreError(kStepSaveFailed);
      }
      failure = kStepClearFailed;
      // Old steps are deleted outright, so the kSteps steps written next, numbered from 1, are the
      // only ones left.
      db.exec(QStringLiteral("DELETE FROM \"prg_cykl\" WHERE \"ID_Programu\" = ?"), {*id});
      failure = kStepSaveFailed;
      const auto& steps = buffer.steps[static_cast<std::size_t>(slot)];
      for (int k = 0; k < ProgramTransferBuffer::kSteps; ++k)
        writeStep(db, *id, k + 1, steps[static_cast<std::size_t>(k)]);
      // Ids are collected in slot order and logged only after the commit succeeds.
      ids.append(*id);
    }
    tx.commit();
  } catch (const StoreError&) {
    refreshTables();
    Dialogs::current().information(failure);
    return std::nullopt;
  }
  refreshTables();
  // One entry per program: the steps came with it.
  for (int id : ids) dm_.LogEvent(kProgramLogCode, 0, id);
  return ids;
}

void ProgramStore::fillForSend(ProgramTransferBuffer& buffer, int controller, const QString& typeText) {
  // Clearing first leaves every unselected slot, and every step a program lacks, at zero.
  buffer.clearSteps();
  for (int slot = 0; slot < ProgramTransferBuffer::kSlots; ++slot) {
    if (!buffer.isSelected(slot)) continue;
    const std::optional<int> program = slotProgram(controller, slot + 1, typeText);
    if (!program) {
      // A slot with no program of this type is unmarked, so it is not sent.
      buffer.unselect(slot);
      continue;
    }
    buffer.names[static_cast<std::size_t>(slot)] = programName(*program).value_or(QString());
    auto& target = buffer.steps[static_cast<std::size_t>(slot)];
    // Steps numbered outside 1 to kSteps are dropped rather than written past the buffer.
    for (const auto& [number, step] : steps(*program))
      if (number >= 1 && number <= ProgramTransferBuffer::kSteps) target[static_cast<std::size_t>(number - 1)] = step;
  }
}

QList<ProgramStore::Difference> ProgramStore::compare(const ProgramTransferBuffer& buffer, int controller,
                                                      const QString& typeText) {
  QList<Difference> out;
  for (int slot = 0; slot < ProgramTransferBuffer::kSlots; ++slot) {
    if (!buffer.isSelected(slot)) continue;
    const std::optional<int> program = slotProgram(controller, slot + 1, typeText);
    if (!program) {
      out.append({slot + 1, QStringLiteral("brak programu na PC")});
      continue;
    }
    const ProgramSteps pc = steps(*program);
    const auto& received = buffer.steps[static_cast<std::size_t>(slot)];
    for (int k = 1; k <= ProgramTransferBuffer::kSteps; ++k) {
      const auto it = pc.find(k);
      const ProgramStep& got = received[static_cast<std::size_t>(k - 1)];
      // A step the PC lacks matches only an all-zero received step. Steps the PC holds above
      // kSteps are not compared.
      const bool same = it != pc.end() ? it->second == got : got.isZero();
      if (!same) {
        out.append({slot + 1, QStringLiteral("różnice w parametrach")});
        break;
      }
    }
  }
  return out;
}

void ProgramStore::refreshTables() {
  // Only tables that exist, are open and are browsing are reread; a table in any other state is
  // left alone.
  for (Dataset* t : {dm_.Tab_Programy.get(), dm_.Tab_Cykl.get(), dm_.Tab_prog_map.get()})
    if (t && t->active() && t->state() == Dataset::State::Browse) t->refresh();
}

}  // namespace store
