// The main of the benchmarks of windows: a QApplication on the offscreen
// platform (the windows are made and drawn, nothing is shown) and no
// message box that could stop a measurement.
#include <QApplication>

#include "bench/runbenchmarks.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return bench::runBenchmarks<QApplication>(argc, argv);
}
