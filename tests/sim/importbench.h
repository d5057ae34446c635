#pragma once

// A simulated controller's registration buffer with its process engine, and
// a PC that downloads it the way the link does (protocol 0: lock, read,
// clear when asked, unlock; protocol 1: blocks from the read position,
// closing; tdz6000: the pages after the read position) and imports what it
// read with the real decoder into memory. The ground truth and the import
// are written out as one line per process and per sample, so that a
// disagreement reads at a glance.
#include <QStringList>
#include <functional>

#include "common/datetime.h"
#include "sim/program.h"
#include "sim/registration.h"
#include "store/registration/importstate.h"
#include "tests/registration/memorysink.h"

namespace simtest {

class ImportBench {
 public:
  ImportBench(const QString& type, const sim::RecorderSettings& settings, const DateTime& start);

  sim::Registration& registration() { return reg_; }
  QList<sim::RecordedProcess> recorded() const { return reg_.recorded(); }
  DateTime now() const { return now_; }

  // The controller's clock moves on to `t` (whole minutes are recorded).
  void runTo(const DateTime& t);
  void runMinutes(int minutes);
  // A process command at the present moment; fails the test when refused.
  void command(const char* text);

  // One download. `meanwhile` runs while the PC reads (the buffer is held:
  // the process records on into the side buffer).
  void downloadProtocol0(bool clear, const std::function<void()>& meanwhile = {});
  void downloadProtocol1(const std::function<void()>& meanwhile = {});
  void downloadPages();

  QStringList truthLines() const;
  QStringList importedLines() const;
  // Empty when the import stored exactly what the truth says; otherwise
  // the lines from the first that differs: "-" the truth, "+" the import.
  QString difference() const;

  testing_support::MemorySink sink;

 private:
  void importImage(const QByteArray& image);

  QString typeText_;
  sim::Registration reg_;
  DateTime now_;
  registration::ImportState state_;
};

}  // namespace simtest
