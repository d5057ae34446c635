// The main of the benchmarks: a QCoreApplication (the pumped waits process
// this thread's events) and no message box that could stop a measurement.
#include <QCoreApplication>

#include "bench/runbenchmarks.h"

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
