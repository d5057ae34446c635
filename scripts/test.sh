#!/usr/bin/env bash
# Builds the suite and runs the whole test suite.
#   --tsan  builds into build-tsan with ThreadSanitizer and runs the tests
#           where threads meet (the worker thread, the downloads, the
#           monitor and its detail view)
#   --asan  builds into build-asan with AddressSanitizer and UBSan and runs
#           the whole suite
# Further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitized() {  # DIR FLAGS TARGETS... -- CTEST-ARGS...
  local dir=$1 flags=$2
  shift 2
  local targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_FLAGS="$flags -fno-omit-frame-pointer" -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
  fi
  cmake --build "$dir" -j "$(nproc)" ${targets[@]+"${targets[@]}"}
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@")
}

case "${1:-}" in
  --tsan)
    shift
    # Qt's library is not instrumented: what it allocates, frees and locks
    # inside itself is left out (ignore_noninstrumented_modules), and the
    # hand-offs through its event queue are annotated (common/tsan.h).
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=0 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/scripts/tsan.supp}"
    sanitized build-tsan "-fsanitize=thread" --target link_sim_tests download_tests download_verb_tests \
      controllers_monitor_polling_test controllers_monitor_online_test controllers_monitor_autoread_test \
      controllers_monitor_demo_test controllers_detal_view_test -- \
      -R 'ThreadTest|WorkerTest|Download|DumpFirst|PendingDump|RecordedProcess|Monitor|DetalTest' "$@"
    ;;
  --asan)
    shift
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    sanitized build-asan "-fsanitize=address,undefined" -- "$@"
    ;;
  *)
    bash scripts/setup.sh
    (cd build && ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@")
    # Every decoder of outside bytes over its fuzzing corpus, then briefly fuzzed.
    bash scripts/fuzz.sh --replay
    ;;
esac
