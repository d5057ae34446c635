/*
 * Implements the import sink over the process tables. Reads go through Database::exec or prepared
 * Statements, and sample writes through prepared INSERT and UPDATE statements on pro_data. New
 * process headers go through the pro_main Dataset so that its events run. Every Statement uses the
 * connection taken from the Database at construction. A write that fails with a key violation
 * becomes a false or nullopt result; any other StoreError propagates, so the enclosing import
 * transaction is rolled back.
 */
#include "store/import/tablesink.h"

#include <QSqlError>
#include <QSqlQuery>

#include "store/engine/sqlvalue.h"

namespace store {
namespace {

QVariant timestamp(DateTime t) { return sqlvalue::timestampText(t); }

// Time fields hold a time of day; whole days of a duration are dropped, as
// the original tables' time fields did.
QVariant timeField(std::int64_t ms) {
  // The double modulo keeps negative durations inside the day. For example, -1000 ms gives -1000 %
  // 86400000 = -1000, plus 86400000 is 86399000, which is 23:59:59. A duration of 90000000 ms (25
  // h) gives 3600000, which is 01:00.
  const std::int64_t ofDay = ((ms % DateTime::kMsPerDay) + DateTime::kMsPerDay) % DateTime::kMsPerDay;
  return sqlvalue::timeText(ofDay);
}

// The sample's columns in kSampleColumns' order, appended to `to`.
void appendSampleValues(QVariantList& to, const registration::SampleRow& r) {
  to << timestamp(r.time) << r.cycle << r.phase << timeField(r.cycleTimeMs) << r.chamber << r.core << r.humidity
     << r.setChamber << r.setCore << r.setHumidity << timeField(r.setCycleTimeMs) << r.alarmStatus;
}

// appendSampleValues binds in this order, and sampleFrom reads these columns by index 0-11 with
// Temp_Smoke at 12, so reordering the list means changing both.
const QString kSampleColumns = QStringLiteral(
    "\"DataGodz\", \"NrCyklu\", \"NrFazy\", \"CzasCyklu\", \"TempKomory\", \"TempBatonu\", \"Wilgotn\", "
    "\"ZadTempKomory\", \"ZadTempBatonu\", \"ZadWilgotn\", \"ZadCzasCyklu\", \"AlarmStatus\"");

// The newest sample of a process: the latest time, and of several at that
// time the one stored last.
const QString kNewestOfProcess = QStringLiteral(
    "SELECT \"Lp\" FROM \"pro_data\" WHERE \"Lp_main\" = ? ORDER BY \"DataGodz\" DESC, \"Lp\" DESC LIMIT 1");

// Only a row that is there already may be passed over; any other failure of
// the store (a full disk, an I/O error) ends the import, whose transaction is
// then rolled back, so that nothing is reported stored that is not.
template <class Write>
bool unlessThereAlready(Write&& write) {
  try {
    write();
    return true;
  } catch (const StoreError& e) {
    if (e.kind() == StoreError::Kind::KeyViolation) return false;
    throw;
  }
}

}  // namespace

QSqlQuery& TableSink::Statement::run(const QVariantList& binds) {
  // The query is built and prepared only on the first run, so constructing a TableSink prepares
  // nothing. Errors are translated with table_, which is empty for the reads.
  if (!query_) {
    query_ = std::make_unique<QSqlQuery>(sink_.connection_);
    query_->setForwardOnly(true);
    if (!query_->prepare(sql_)) throw sink_.db_.translate(query_->lastError(), table_);
  }
  // finish() releases the previous result set, which a select whose rows were not all read would
  // otherwise keep. The binds are positional, one per "?" in the order given.
  query_->finish();
  for (int i = 0; i < binds.size(); ++i) query_->bindValue(i, binds[i]);
  if (!query_->exec()) throw sink_.db_.translate(query_->lastError(), table_);
  // The reference is to the kept query, so its results last only until the same Statement runs
  // again.
  return *query_;
}

// The INSERT has 14 placeholders: Lp_main, the 12 sample columns and Temp_Smoke. The writes name
// their table for error translation; the reads name none.
TableSink::TableSink(Database& db, std::unique_ptr<Dataset> processTable)
    : db_(db),
      connection_(db.connection()),
      processes_(std::move(processTable)),
      insertSample_(*this,
                    QStringLiteral("INSERT INTO \"pro_data\" (\"Lp_main\", ") + kSampleColumns +
                        QStringLiteral(", \"Temp_Smoke\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    QStringLiteral("pro_data")),
      newestSample_(*this, QStringLiteral("SELECT ") + kSampleColumns +
                               QStringLiteral(", \"Temp_Smoke\" FROM \"pro_data\" WHERE \"Lp_main\" = ? "
                                              "ORDER BY \"DataGodz\" DESC, \"Lp\" DESC LIMIT 1")),
      newestRow_(*this, kNewestOfProcess),
      samplesAt_(*this, QStringLiteral("SELECT ") + kSampleColumns +
                            QStringLiteral(", \"Temp_Smoke\" FROM \"pro_data\" WHERE \"Lp_main\" = ? AND "
                                           "\"DataGodz\" = ? ORDER BY \"Lp\"")),
      overwrite_(*this,
                 QStringLiteral("UPDATE \"pro_data\" SET \"DataGodz\" = ?, \"NrCyklu\" = ?, \"NrFazy\" = ?, "
                                "\"CzasCyklu\" = ?, \"TempKomory\" = ?, \"TempBatonu\" = ?, \"Wilgotn\" = ?, "
                                "\"ZadTempKomory\" = ?, \"ZadTempBatonu\" = ?, \"ZadWilgotn\" = ?, "
                                "\"ZadCzasCyklu\" = ?, \"AlarmStatus\" = ? WHERE \"Lp\" = ?"),
                 QStringLiteral("pro_data")),
      setEnd_(*this, QStringLiteral("UPDATE \"pro_main\" SET \"KoniecDT\" = ? WHERE \"Lp\" = ?"),
              QStringLiteral("pro_main")) {}

TableSink::~TableSink() = default;

std::optional<registration::LastProcess> TableSink::lastProcess(int controller) {
  // Only the first matching tmp_proc row is read.
  QSqlQuery q = db_.exec(QStringLiteral("SELECT \"LP_MAIN\", \"DataGodzina\", \"id_procesu\", \"numer_kolejny\" "
                                        "FROM \"tmp_proc\" WHERE \"ID_STEROWNIKA\" = ?"),
                         {controller});
  if (!q.next()) return std::nullopt;
  const auto start = sqlvalue::timestamp(q.value(1));
  // A row whose start time cannot be read counts as no last process at all.
  if (!start) return std::nullopt;
  return registration::LastProcess{q.value(0).toLongLong(), *start, q.value(2).toString(), q.value(3).toInt()};
}

QList<registration::StoredProcess> TableSink::storedProcesses(int controller, const QString& productId, int sequence) {
  QSqlQuery q =
      db_.exec(QStringLiteral("SELECT \"Lp\", \"DataGodzina\" FROM \"pro_main\" WHERE \"Id_sterownika\" = ? "
                              "AND \"NumerKolejny\" = ? AND COALESCE(\"Id_procesu\", '') = ? ORDER BY \"Lp\""),
               // The older model's processes have no identifier: an
               // empty text, never NULL, which would match nothing.
               {controller, sequence, productId.isNull() ? QStringLiteral("") : productId});
  QList<registration::StoredProcess> out;
  while (q.next())
    if (const auto start = sqlvalue::timestamp(q.value(1))) out.append({q.value(0).toLongLong(), *start});
  return out;
}

namespace {

// A sample row as newestSample_ and samplesAt_ select it (their columns).
std::optional<registration::SampleRow> sampleFrom(const QSqlQuery& q, std::int64_t process) {
  registration::SampleRow r;
  r.process = process;
  // A sample whose time cannot be read yields nullopt. Unreadable time-of-day fields become 0, and
  // a NULL Temp_Smoke leaves smoke unset.
  const auto time = sqlvalue::timestamp(q.value(0));
  if (!time) return std::nullopt;
  r.time = *time;
  r.cycle = q.value(1).toInt();
  r.phase = q.value(2).toInt();
  r.cycleTimeMs = sqlvalue::timeOfDay(q.value(3)).value_or(0);
  r.chamber = q.value(4).toDouble();
  r.core = q.value(5).toDouble();
  r.humidity = q.value(6).toInt();
  r.setChamber = q.value(7).toInt();
  r.setCore = q.value(8).toInt();
  r.setHumidity = q.value(9).toInt();
  r.setCycleTimeMs = sqlvalue::timeOfDay(q.value(10)).value_or(0);
  r.alarmStatus = q.value(11).toInt();
  if (!q.value(12).isNull()) r.smoke = q.value(12).toInt();
  return r;
}

}  // namespace

std::optional<registration::SampleRow> TableSink::newestSample(std::int64_t process) {
  QSqlQuery& q = newestSample_.run({qint64(process)});
  if (!q.next()) return std::nullopt;
  return sampleFrom(q, process);
}

QList<registration::SampleRow> TableSink::samplesAt(std::int64_t process, DateTime time) {
  QSqlQuery& q = samplesAt_.run({qint64(process), timestamp(time)});
  QList<registration::SampleRow> out;
  while (q.next())
    if (const auto r = sampleFrom(q, process)) out.append(*r);
  return out;
}

std::optional<std::int64_t> TableSink::createProcess(const registration::ProcessRow& row) {
  try {
    // The header goes through the Dataset so that the module's process events run on post. The new
    // row's Lp is read back from the posted record.
    Dataset& t = *processes_;
    t.insert();
    t.setValue(QStringLiteral("Id_sterownika"), row.controller);
    t.setDateTime(QStringLiteral("DataGodzina"), row.start);
    t.setValue(QStringLiteral("NrProgramu"), row.program);
    t.setValue(QStringLiteral("Id_procesu"), row.productId);
    t.setValue(QStringLiteral("NumerKolejny"), row.sequence);
    t.setValue(QStringLiteral("AlarmStatus"), row.alarmStatus);
    t.setValue(QStringLiteral("AlarmNumer"), row.alarmNumber);
    t.setValue(QStringLiteral("Bits"), row.bits);
    t.post();
    return t.value(QStringLiteral("Lp")).toLongLong();
  } catch (const StoreError& e) {
    // The pending insert is cancelled so that the dataset is back in browse state for the next
    // process. Only a key violation is swallowed as nullopt; other errors propagate.
    if (processes_->state() != Dataset::State::Browse) processes_->cancel();
    if (e.kind() != StoreError::Kind::KeyViolation) throw;
    return std::nullopt;
  }
}

bool TableSink::appendSample(const registration::SampleRow& row) {
  return unlessThereAlready([&] {
    QVariantList binds;
    binds.reserve(14);
    binds.append(qint64(row.process));
    appendSampleValues(binds, row);
    // A sample without a smoke value is stored as NULL.
    binds.append(row.smoke ? QVariant(*row.smoke) : QVariant());
    insertSample_.run(binds);
  });
}

bool TableSink::overwriteNewestSample(const registration::SampleRow& row) {
  // The ordering is the same as newestSample_, so the row updated is the very one newestSample
  // returned. The result is false when the process has no sample.
  QSqlQuery& newest = newestRow_.run({qint64(row.process)});
  if (!newest.next()) return false;
  const QVariant lp = newest.value(0);
  // The select is released before the UPDATE runs on the same connection.
  newest.finish();
  return unlessThereAlready([&] {
    QVariantList binds;
    binds.reserve(13);
    appendSampleValues(binds, row);
    binds.append(lp);
    // The UPDATE sets no Temp_Smoke, so the row keeps its earlier smoke value.
    overwrite_.run(binds);
  });
}

bool TableSink::setProcessEnd(std::int64_t process, DateTime end) {
  // An Lp that does not exist matches no row; the UPDATE still succeeds and the result is true.
  return unlessThereAlready([&] { setEnd_.run({timestamp(end), qint64(process)}); });
}

}  // namespace store
