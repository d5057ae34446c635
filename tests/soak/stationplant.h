#pragma once

// The station soak's plant: the demo plant (scripts/demo-plant.json) run in
// this process on pseudo-terminals, in real time at a speed-up of its
// clocks, for the real wkwz to poll and download; with link faults on call,
// and the ground truth of what every controller recorded.
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "sim/ptyserver.h"
#include "sim/simulator.h"
#include "tests/soak/comparison.h"

namespace soak {

struct PlantUnit {
  QString line;  // "COM1"
  int port = 0;  // the station's COM number
  int address = 0;
  int protocol = 1;
  QString typeText;
  QString name;  // as the station registers it
  sim::Controller* controller = nullptr;
};

// A controller's stored rows set against what it recorded.
struct UnitComparison {
  Comparison strict;          // every recorded sample must be stored
  int overwrittenUnread = 0;  // of the missing ones: overwritten in the controller before any download took them
  int storedSamples = 0;
};

class StationPlant {
 public:
  StationPlant() = default;
  ~StationPlant();  // the pump stops, the terminals and their links go
  StationPlant(const StationPlant&) = delete;
  StationPlant& operator=(const StationPlant&) = delete;

  // The plant of `plantFile` with the registrations of `registrations` (the
  // tab-separated list scripts/run.sh registers), every clock at `speedUp`,
  // its lines linked in `linkDir`. Controllers of the memory protocol are
  // left out: the monitor never downloads them by itself, so on an
  // unattended station what they keep depends on whoever presses
  // "Transmisja", not on the station. Returns an error text, empty when
  // the plant runs.
  QString start(const QString& plantFile, const QString& registrations, double speedUp, const QString& linkDir);

  QList<PlantUnit>& units() { return units_; }
  const QStringList& leftOut() const { return leftOut_; }
  // Line name -> the path the station opens.
  QList<QPair<QString, QString>> linkPaths() const;

  // One fault of a random kind into a random controller; what was done.
  QString injectRandomFault(std::mt19937& rng);
  void clearFaults();
  // A block download holds some controller's buffer now.
  bool downloadUnderWay() const;
  // The plant stops for the last downloads: every clock stands and every
  // process is ended, so nothing new is recorded.
  void stopRecording();

  UnitComparison compare(const PlantUnit& unit, const StoredRecords& stored) const;

 private:
  sim::Simulator simulator_;
  sim::PtyServer server_;
  std::thread pump_;
  std::atomic<bool> stop_{false};
  QList<PlantUnit> units_;
  QStringList leftOut_;
};

}  // namespace soak
