#!/usr/bin/env bash
# A long plant soak by hand: HOURS of plant time (720 is a month) with the
# random choices of SEED (a new seed when none is given; the run prints it,
# so a run that found something can be repeated). Prints, per controller,
# what it recorded against what is stored, and an account of the first
# differences. Builds into ./build as scripts/test.sh does (KWZ_BUILD_DIR
# chooses another build directory); KWZ_SOAK_KEEP=DIR keeps the database
# and dump files the run left.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: scripts/soak.sh HOURS [SEED]" >&2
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
cmake --build "$build" -j "$(nproc)" --target soak_tests

echo "Soak of $hours h, seed $seed: KWZ_SOAK_HOURS=$hours KWZ_SOAK_SEED=$seed $build/tests/soak/soak_tests"
KWZ_SOAK_HOURS=$hours KWZ_SOAK_SEED=$seed "$build/tests/soak/soak_tests" --gtest_color=no
