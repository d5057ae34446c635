#!/usr/bin/env bash
# A long plant soak by hand: HOURS of plant time (720 is a month) with the
# random choices of SEED (a new seed when none is given; the run prints it,
# so a run that found something can be repeated). Prints, per controller,
# what it recorded against what is stored, and an account of the first
# differences. Builds into ./build as scripts/test.sh does (KWZ_BUILD_DIR
# chooses another build directory); KWZ_SOAK_KEEP=DIR keeps the database
# and dump files the run left.
#   --station  the station soak instead (scripts/station-soak.sh says more)
set -euo pipefail
cd "$(dirname "$0")/.."

name="Soak" script=scripts/soak.sh target=soak_tests binary=tests/soak/soak_tests env=KWZ_SOAK
extra=()
if [ "${1:-}" = "--station" ]; then
  shift
  name="Station soak" script=scripts/station-soak.sh target=station_soak_tests
  binary=tests/soak/station_soak_tests env=KWZ_STATION extra=(wkwz kwz)
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $script HOURS [SEED]" >&2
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
cmake --build "$build" -j "$(nproc)" --target "$target" ${extra[@]+"${extra[@]}"}

echo "$name of $hours h, seed $seed: ${env}_HOURS=$hours ${env}_SEED=$seed $build/$binary"
env "${env}_HOURS=$hours" "${env}_SEED=$seed" "$build/$binary" --gtest_color=no
