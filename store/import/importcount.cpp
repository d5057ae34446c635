/*
 * Counts what an import writes by putting a CountingSink around the table sink. Every call goes
 * straight to the inner sink, and only a successful createProcess or appendSample adds one to the
 * shared ImportCount. The sink holds the counter by reference, so the ImportCount given to
 * countingInto must outlive every sink the returned wrapper builds.
 */
#include "store/import/importcount.h"

namespace store {
namespace {

class CountingSink final : public registration::ImportSink {
 public:
  CountingSink(std::unique_ptr<registration::ImportSink> inner, ImportCount& count)
      : inner_(std::move(inner)), count_(count) {}

  std::optional<registration::LastProcess> lastProcess(int controller) override {
    return inner_->lastProcess(controller);
  }
  QList<registration::StoredProcess> storedProcesses(int controller, const QString& productId, int sequence) override {
    return inner_->storedProcesses(controller, productId, sequence);
  }
  std::optional<registration::SampleRow> newestSample(std::int64_t process) override {
    return inner_->newestSample(process);
  }
  QList<registration::SampleRow> samplesAt(std::int64_t process, DateTime time) override {
    return inner_->samplesAt(process, time);
  }
  std::optional<std::int64_t> createProcess(const registration::ProcessRow& row) override {
    const auto created = inner_->createProcess(row);
    // A nullopt means the process was there already, so it adds nothing to the count.
    if (created) ++count_.processes;
    return created;
  }
  // A false result is a sample passed over as already stored and is not counted.
  // overwriteNewestSample below replaces an existing row, so it never counts.
  bool appendSample(const registration::SampleRow& row) override {
    const bool appended = inner_->appendSample(row);
    if (appended) ++count_.samples;
    return appended;
  }
  bool overwriteNewestSample(const registration::SampleRow& row) override { return inner_->overwriteNewestSample(row); }
  bool setProcessEnd(std::int64_t process, DateTime end) override { return inner_->setProcessEnd(process, end); }

 private:
  std::unique_ptr<registration::ImportSink> inner_;
  ImportCount& count_;
};

}  // namespace

SinkWrapper countingInto(ImportCount& count) {
  return [&count](std::unique_ptr<registration::ImportSink> inner) -> std::unique_ptr<registration::ImportSink> {
    return std::make_unique<CountingSink>(std::move(inner), count);
  };
}

}  // namespace store
