#pragma once

#include <benchmark/benchmark.h>

#include "common/dialogs.h"

namespace bench {

// The main of every benchmark program: the application object `App`
// (QCoreApplication, or QApplication for windows), no message box that
// could stop a measurement, then the registered benchmarks.
template <class App>
int runBenchmarks(int argc, char** argv) {
  App app(argc, argv);
  ScriptedDialogs quiet;
  ScopedDialogs use(&quiet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
