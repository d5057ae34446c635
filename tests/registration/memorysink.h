/*
 * Keeps what an import writes in plain lists so tests can read processes and samples directly.
 * createProcess numbers processes 1, 2, 3… by list size, so setProcessEnd finds a process at
 * position lp - 1. last_ maps each controller to the position of the process it created most
 * recently, and lastProcess reads through it. newestSample and overwriteNewestSample share
 * newestIndex, which picks the latest time and, among equal times, the entry stored last.
 * failCreateAfter makes one chosen creation fail.
 */
#pragma once

// An ImportSink over plain vectors that behaves like the process tables:
// numbers count up, the controller's newest posted process is remembered,
// a process's newest sample is its latest by time (the last stored of
// several at that time).
#include <QList>
#include <algorithm>

#include "store/registration/importsink.h"

namespace testing_support {

struct MemoryProcess {
  registration::ProcessRow row;
  std::int64_t lp;
  std::optional<DateTime> end;
};

class MemorySink : public registration::ImportSink {
 public:
  QList<MemoryProcess> processes;
  QList<registration::SampleRow> samples;  // table order
  // -1 turns failures off. With 1, the first createProcess succeeds and the second returns nullopt
  // without storing. created_ counts every attempt while this is non-negative, so later attempts
  // succeed again.
  int failCreateAfter = -1;                 // refuse the nth process creation (0-based)

  std::optional<registration::LastProcess> lastProcess(int controller) override {
    const auto it = last_.find(controller);
    if (it == last_.end()) return std::nullopt;
    const auto& p = processes[static_cast<int>(it->second)];
    return registration::LastProcess{p.lp, p.row.start, p.row.productId, p.row.sequence};
  }
  QList<registration::StoredProcess> storedProcesses(int controller, const QString& id, int sequence) override {
    QList<registration::StoredProcess> out;
    for (const auto& p : processes)
      if (p.row.controller == controller && p.row.productId == id && p.row.sequence == sequence)
        out.append({p.lp, p.row.start});
    return out;
  }
  std::optional<registration::SampleRow> newestSample(std::int64_t process) override {
    const int at = newestIndex(process);
    if (at < 0) return std::nullopt;
    return samples[at];
  }
  QList<registration::SampleRow> samplesAt(std::int64_t process, DateTime time) override {
    QList<registration::SampleRow> out;
    for (const auto& s : samples)
      if (s.process == process && s.time == time) out.append(s);
    return out;
  }
  std::optional<std::int64_t> createProcess(const registration::ProcessRow& row) override {
    if (failCreateAfter >= 0 && created_++ == failCreateAfter) return std::nullopt;
    // A refused creation stores nothing and uses up no number, so numbers stay equal to list
    // position plus one.
    const std::int64_t lp = processes.size() + 1;
    processes.append({row, lp, std::nullopt});
    // last_ holds the list position (lp - 1), not lp.
    last_[row.controller] = lp - 1;
    return lp;
  }
  bool appendSample(const registration::SampleRow& row) override {
    samples.append(row);
    return true;
  }
  bool overwriteNewestSample(const registration::SampleRow& row) override {
    const int at = newestIndex(row.process);
    if (at < 0) return false;
    // Every field comes from row except smoke, which keeps the value of the sample being replaced.
    const auto smoke = samples[at].smoke;
    samples[at] = row;
    samples[at].smoke = smoke;
    return true;
  }
  bool setProcessEnd(std::int64_t process, DateTime end) override {
    // Uses the position createProcess gave this number.
    processes[static_cast<int>(process - 1)].end = end;
    return true;
  }

  QList<registration::SampleRow> samplesOf(std::int64_t lp) const {
    QList<registration::SampleRow> out;
    for (const auto& s : samples)
      if (s.process == lp) out.append(s);
    return out;
  }

 private:
  int newestIndex(std::int64_t process) const {
    int at = -1;
    for (int i = 0; i < samples.size(); ++i)
      if (samples[i].process == process && (at < 0 || samples[i].time >= samples[at].time)) at = i;
    return at;
  }

  std::map<int, std::int64_t> last_;
  int created_ = 0;
};

}  // namespace testing_support
