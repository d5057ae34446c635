#!/usr/bin/env bash
# Builds the suite and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@")
# Every decoder of outside bytes over its fuzzing corpus, then briefly fuzzed.
bash scripts/fuzz.sh --replay
