#!/usr/bin/env bash
# Fuzzes every decoder of outside bytes (the harnesses of fuzz/), built with
# clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-fuzz (KWZ_FUZZ_BUILD_DIR chooses another).
#
#   scripts/fuzz.sh [SECONDS]        each harness for SECONDS (default 60),
#                                    new inputs that reach new code merged
#                                    into fuzz/corpus/<harness>/
#   scripts/fuzz.sh --replay [SECONDS]
#                                    each harness over its corpus once, then
#                                    a short run (default 10 s) whose inputs
#                                    are thrown away: what CI runs
#
# KWZ_FUZZ_TARGETS="fuzz_pstring fuzz_dbf" runs only those; KWZ_FUZZ_JOBS=2
# runs two harnesses at a time. A crash leaves its input under
# build-fuzz/crashes/<harness>/ and the script ends with status 1 after
# the other harnesses ran.
set -euo pipefail
cd "$(dirname "$0")/.."

replay=0
if [ "${1:-}" = "--replay" ]; then
  replay=1
  shift
fi
if [ $# -gt 1 ] || { [ $# -eq 1 ] && ! [[ $1 =~ ^[0-9]+$ ]]; }; then
  echo "usage: scripts/fuzz.sh [SECONDS] | scripts/fuzz.sh --replay [SECONDS]" >&2
  exit 2
fi
seconds=${1:-$([ $replay = 1 ] && echo 10 || echo 60)}
build=${KWZ_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${KWZ_FUZZ_JOBS:-1}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKWZ_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_all

targets=${KWZ_FUZZ_TARGETS:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')}

# Inputs longer than these reach nothing more: a ring image, a download's
# pages, a table file.
max_len() {
  case $1 in
    fuzz_ringimport) echo 24580 ;;
    fuzz_pageimport) echo 8500 ;;
    fuzz_dbf | fuzz_paradox | fuzz_plant) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

run_one() {
  local t=$1 bin="$build/fuzz/$1" corpus="fuzz/corpus/${1#fuzz_}"
  local crashes="$build/crashes/$t" log="$build/logs/$t.log" fresh
  mkdir -p "$corpus" "$crashes" "$build/logs"
  fresh=$(mktemp -d)
  local common=(-max_len="$(max_len "$t")" -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$crashes/"
                -print_final_stats=1)
  local status=0
  if [ $replay = 1 ]; then
    "$bin" "${common[@]}" -runs=0 "$corpus" >"$log" 2>&1 || status=$?
    if [ $status = 0 ]; then
      "$bin" "${common[@]}" -max_total_time="$seconds" "$fresh" "$corpus" >>"$log" 2>&1 || status=$?
    fi
  else
    "$bin" "${common[@]}" -max_total_time="$seconds" "$fresh" "$corpus" >"$log" 2>&1 || status=$?
    # Only what reaches code the corpus did not is kept.
    "$bin" -merge=1 -max_len="$(max_len "$t")" -timeout=20 "$corpus" "$fresh" >>"$log" 2>&1 || status=$?
  fi
  rm -rf "$fresh"
  local execs
  execs=$(grep -a -h 'stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s + 0}')
  if [ $status = 0 ]; then
    printf '%-24s ok      %10s runs  %4s files in the corpus\n' "$t" "$execs" "$(ls "$corpus" | wc -l)"
  else
    printf '%-24s FAILED  %10s runs  see %s\n' "$t" "$execs" "$log"
    grep -a -h -m3 -E 'ERROR: |runtime error|Test unit written' "$log" | sed 's/^/    /' || true
  fi
  return $status
}

failed=0
running=0
for t in $targets; do
  if [ "$jobs" -le 1 ]; then
    run_one "$t" || failed=1
  else
    run_one "$t" &
    running=$((running + 1))
    if [ $running -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
