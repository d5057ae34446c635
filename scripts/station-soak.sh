#!/usr/bin/env bash
# A long station soak by hand: the real wkwz under /AUTOSTART against the
# demo plant (its clocks 60 times faster unless KWZ_STATION_SPEEDUP says
# otherwise) for HOURS of plant time (168 is a week: 168 minutes of real
# time at 60), with the random choices of SEED (a new seed when none is
# given; the run prints it, so a run that found something can be repeated).
# Every start of wkwz is a night with the daily backup due while the monitor
# is open (good copies, copy errors, failing and hanging backup programs);
# link faults, the stand-in operator and power cuts in between. Prints, per
# controller, what it recorded against what the station stored, and how each
# night went. Builds into ./build as scripts/test.sh does (KWZ_BUILD_DIR
# chooses another build directory); KWZ_STATION_KEEP=DIR keeps the station
# folder, the backups and the logs the run left.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/station-soak.sh HOURS [SEED]" >&2
  exit 2
fi
hours=$1
seed=${2:-$(od -An -N3 -tu4 /dev/urandom | tr -d ' ')}

build=${KWZ_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  if [ "$build" = build ]; then
    bash scripts/setup.sh
  else
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
fi
cmake --build "$build" -j "$(nproc)" --target station_soak_tests wkwz kwz

echo "Station soak of $hours h, seed $seed: KWZ_STATION_HOURS=$hours KWZ_STATION_SEED=$seed $build/tests/soak/station_soak_tests"
KWZ_STATION_HOURS=$hours KWZ_STATION_SEED=$seed "$build/tests/soak/station_soak_tests" --gtest_color=no
