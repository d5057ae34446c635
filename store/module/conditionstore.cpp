/*
 * Reads and writes the condition sets of prg_war and the binding of each controller to one set
 * through logger's Link_War. After each change the module's open tables are refreshed so that
 * their grids show it. The field names of cycle c carry a two-digit number, so cycle 3 uses
 * Warunek_C03 and Przekazniki_C03. Binding and deleting run in an immediate transaction, while
 * saving a received set goes through the module's Tab_prog_Warunki dataset. load and compare
 * convert between a set and the program transfer buffer.
 */
#include "store/module/conditionstore.h"

#include <QSqlQuery>

#include "common/dialogs.h"
#include "store/module/datamodule1.h"

namespace store {

using kwzlink::ProgramTransferBuffer;

namespace {

const QString kArrow = QStringLiteral("->");
constexpr std::uint32_t kOutputs = 0x00FFFFFF;

QString conditionField(int cycle) { return QStringLiteral("Warunek_C%1").arg(cycle, 2, 10, QLatin1Char('0')); }
QString relayField(int cycle) { return QStringLiteral("Przekazniki_C%1").arg(cycle, 2, 10, QLatin1Char('0')); }

QString quoted(const QString& field) { return QLatin1Char('"') + field + QLatin1Char('"'); }

// The column order here fixes the indexes set() reads: condition c (from 0) is at 3+c and relay c
// at 3+kEditedCycles+c.
QString valueColumns() {
  QStringList fields;
  for (int c = 1; c <= ConditionStore::kEditedCycles; ++c) fields.append(quoted(conditionField(c)));
  for (int c = 1; c <= ConditionStore::kCycles; ++c) fields.append(quoted(relayField(c)));
  return fields.join(QStringLiteral(", "));
}

}  // namespace

std::optional<ConditionStore::ConditionSet> ConditionStore::set(int id) {
  std::optional<ConditionSet> out;
  dm_.database().each(QStringLiteral("SELECT \"ID_Sterownika\", \"Nazwa_warunku\", \"Typ_sterownika\", ") +
                          valueColumns() + QStringLiteral(" FROM \"prg_war\" WHERE \"ID_Sterownika\" = ?"),
                      {id}, [&](const QSqlQuery& q) {
                        ConditionSet s;
                        s.id = q.value(0).toInt();
                        s.name = q.value(1).toString();
                        s.typeText = q.value(2).toString();
                        for (int c = 0; c < kEditedCycles; ++c)
                          s.endConditions[static_cast<std::size_t>(c)] = q.value(3 + c).toInt();
                        for (int c = 0; c < kCycles; ++c)
                          s.relayWords[static_cast<std::size_t>(c)] = q.value(3 + kEditedCycles + c).toInt();
                        // When the query gives several rows, out keeps the last one.
                        out = s;
                      });
  return out;
}

std::optional<int> ConditionStore::findSet(const QString& name, const QString& typeText) {
  std::optional<int> out;
  dm_.database().each(
      QStringLiteral("SELECT \"ID_Sterownika\", \"Typ_sterownika\" FROM \"prg_war\" WHERE \"Nazwa_warunku\" = ? "
                     "ORDER BY 1"),
      {name}, [&](const QSqlQuery& q) {
        // ORDER BY 1 makes the lowest id win when several sets of the name have the type. The
        // comparison ignores letter case, so "abc" matches "ABC".
        if (!out && q.value(1).toString().compare(typeText, Qt::CaseInsensitive) == 0) out = q.value(0).toInt();
      });
  return out;
}

std::optional<int> ConditionStore::boundSet(int controller) {
  // The join and the <> 0 test leave out both an unbound controller and one bound to a number with
  // no set; the code reads the invalid result as none.
  const QVariant v = dm_.database().scalar(
      QStringLiteral("SELECT w.\"ID_Sterownika\" FROM \"logger\" l JOIN \"prg_war\" w "
                     "ON w.\"ID_Sterownika\" = l.\"Link_War\" WHERE l.\"Id_numer\" = ? AND l.\"Link_War\" <> 0"),
      {controller});
  return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

void ConditionStore::bind(const QList<int>& controllers, int set) {
  Database& db = dm_.database();
  {
    // The transaction has its own scope, so it has ended before refreshTables runs. A StoreError
    // from exec skips the refresh and propagates to the caller.
    Transaction tx(db, Transaction::Lock::Immediate);
    for (int controller : controllers)
      db.exec(QStringLiteral("UPDATE \"logger\" SET \"Link_War\" = ? WHERE \"Id_numer\" = ?"), {set, controller},
              QStringLiteral("logger"));
    tx.commit();
  }
  refreshTables();
}

QStringList ConditionStore::controllerItems(const QString& typeText) {
  QStringList out;
  for (const QString& name : dm_.ControllerNamesOfType(typeText)) {
    const int controller = dm_.ControllerByName(name).id;
    QString item = name;
    // Each item costs one binding lookup and one set read. A binding to a missing set shows only
    // the name.
    if (const auto bound = boundSet(controller))
      if (const auto s = set(*bound)) item += kArrow + s->name;
    out.append(item);
  }
  return out;
}

QString ConditionStore::controllerOfItem(const QString& item) {
  const qsizetype arrow = item.indexOf(kArrow);
  // For example, "Oven 1->Set A" gives "Oven 1". A controller name that itself contains "->" is
  // cut at its first one.
  return arrow < 0 ? item : item.left(arrow);
}

bool ConditionStore::deleteSet(int id) {
  Database& db = dm_.database();
  try {
    Transaction tx(db, Transaction::Lock::Immediate);
    // Unbinding comes first in the same transaction, so the delete and the unbinding commit
    // together.
    db.exec(QStringLiteral("UPDATE \"logger\" SET \"Link_War\" = 0 WHERE \"Link_War\" = ?"), {id},
            QStringLiteral("logger"));
    db.exec(QStringLiteral("DELETE FROM \"prg_war\" WHERE \"ID_Sterownika\" = ?"), {id});
    tx.commit();
  } catch (const StoreError& e) {
    // The tables are refreshed even after a failure, so that the grids match the store again.
    refreshTables();
    Dialogs::current().error(e.text());
    return false;
  }
  refreshTables();
  return true;
}

void ConditionStore::load(const ConditionSet& set, ProgramTransferBuffer& buffer) {
  // The fill leaves the cycles past kEditedCycles at zero. The cast keeps the low byte, so 300 is
  // stored as 44.
  buffer.endConditions.fill(0);
  for (int c = 0; c < kEditedCycles; ++c)
    buffer.endConditions[static_cast<std::size_t>(c)] =
        static_cast<std::uint8_t>(set.endConditions[static_cast<std::size_t>(c)]);
  buffer.relayWords = set.relayWords;
}

int ConditionStore::saveReceived(const ProgramTransferBuffer& buffer, const QString& typeText, const QString& name) {
  // Through the table, so that its post-error text (a name in use) and its
  // change-log entry are those of any other save of a set.
  Dataset& t = *dm_.Tab_prog_Warunki;
  // The table is opened on demand. On an error the pending append is cancelled so that the table
  // is not left mid-insert before the error is rethrown.
  if (!t.active()) t.open();
  try {
    t.append();
    t.setValue(QStringLiteral("Typ_sterownika"), typeText);
    t.setValue(QStringLiteral("Nazwa_warunku"), name);
    for (int c = 1; c <= kEditedCycles; ++c)
      t.setValue(conditionField(c), buffer.endConditions[static_cast<std::size_t>(c - 1)]);
    for (int c = 1; c <= kCycles; ++c) t.setValue(relayField(c), buffer.relayWords[static_cast<std::size_t>(c - 1)]);
    t.post();
  } catch (const StoreError&) {
    if (t.state() != Dataset::State::Browse) t.cancel();
    throw;
  }
  // The id is read from the current record, which after the post is the new set.
  return t.asInt(QStringLiteral("ID_Sterownika"));
}

QList<ConditionStore::Difference> ConditionStore::compare(const ProgramTransferBuffer& received,
                                                          const ConditionSet& pc) {
  ProgramTransferBuffer mine;
  // The PC set goes through load first, so its end conditions are cut to their low byte just as
  // the received ones were. For example, 300 on the PC equals 44 received and is no difference.
  load(pc, mine);
  QList<Difference> out;
  for (int c = 0; c < kCycles; ++c) {
    const auto i = static_cast<std::size_t>(c);
    // Only bits 0-23 take part: words that differ only in bits 24-31 compare equal.
    if ((static_cast<std::uint32_t>(received.relayWords[i]) & kOutputs) !=
        (static_cast<std::uint32_t>(mine.relayWords[i]) & kOutputs))
      out.append({c + 1, Difference::Relays});
    if (received.endConditions[i] != mine.endConditions[i]) out.append({c + 1, Difference::EndCondition});
  }
  return out;
}

void ConditionStore::refreshTables() {
  // Only tables in browse state are refreshed, so a grid in the middle of an edit keeps its
  // pending changes.
  for (Dataset* t : {dm_.Tab_prog_Warunki.get(), dm_.Tab_logger.get()})
    if (t && t->active() && t->state() == Dataset::State::Browse) t->refresh();
}

}  // namespace store
