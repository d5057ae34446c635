// The main of the benchmarks of windows: a QApplication on the offscreen
// platform (the windows are made and drawn, nothing is shown) and no
// message box that could stop a measurement.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "common/dialogs.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ScriptedDialogs quiet;
  ScopedDialogs use(&quiet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
