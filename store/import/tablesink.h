#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <memory>

#include "store/engine/database.h"
#include "store/engine/dataset.h"
#include "store/registration/importsink.h"

namespace store {

// The registration import's view of the process tables. Samples are written
// with plain statements (a full ring is thousands of rows); process headers
// go through a process table carrying the data module's events, so a new
// process gets its identifier mask and becomes its controller's newest
// process exactly as when a window posts one.
class TableSink final : public registration::ImportSink {
 public:
  // `processTable` is an open pro_main dataset on the calling thread's
  // connection with the module's process events wired.
  TableSink(Database& db, std::unique_ptr<Dataset> processTable);
  ~TableSink() override;

  std::optional<registration::LastProcess> lastProcess(int controller) override;
  QList<registration::StoredProcess> storedProcesses(int controller, const QString& productId, int sequence) override;
  std::optional<registration::SampleRow> newestSample(std::int64_t process) override;
  QList<registration::SampleRow> samplesAt(std::int64_t process, DateTime time) override;
  std::optional<std::int64_t> createProcess(const registration::ProcessRow& row) override;
  bool appendSample(const registration::SampleRow& row) override;
  bool overwriteNewestSample(const registration::SampleRow& row) override;
  bool setProcessEnd(std::int64_t process, DateTime end) override;

 private:
  // A statement prepared on its first use and kept for the whole import:
  // a full ring is thousands of rows, and parsing the same text for each
  // would cost more than writing it.
  class Statement {
   public:
    Statement(TableSink& sink, QString sql, QString table = {})
        : sink_(sink), sql_(std::move(sql)), table_(std::move(table)) {}
    QSqlQuery& run(const QVariantList& binds);

   private:
    TableSink& sink_;
    QString sql_;
    QString table_;
    std::unique_ptr<QSqlQuery> query_;
  };

  Database& db_;
  QSqlDatabase connection_;
  std::unique_ptr<Dataset> processes_;
  Statement insertSample_, newestSample_, newestRow_, samplesAt_, overwrite_, setEnd_;
};

}  // namespace store
