// The main of the benchmarks: a QCoreApplication (the pumped waits process
// this thread's events) and no message box that could stop a measurement.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "common/dialogs.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ScriptedDialogs quiet;
  ScopedDialogs use(&quiet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
