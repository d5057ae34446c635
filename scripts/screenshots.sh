#!/usr/bin/env bash
# Pictures of the windows of wkwz, TabRepair and arc_kwz as a person sees them: the real
# windows over a scratch database, on Xvfb, one PNG each, in the folder
# given (default ./screenshots). Look at them before calling a window done.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-screenshots}")
build=${KWZ_BUILD:-build}
if [ ! -f "$build/build.ninja" ]; then
  bash scripts/setup.sh
fi
cmake --build "$build" --target wkwz-shots
mkdir -p "$out"
rm -f "$out"/*.png
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$build/app/wkwz-shots" "$out"
