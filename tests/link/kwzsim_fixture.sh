#!/bin/sh
# Starts or stops kwz-sim for the link's pseudo-terminal tests (a ctest
# fixture): kwzsim_fixture.sh start KWZ_SIM DIR PLANT | stop DIR
set -eu
case "$1" in
  start)
    sim="$2"; dir="$3"; plant="$4"
    if [ -f "$dir/pid" ]; then kill "$(cat "$dir/pid")" 2>/dev/null || true; fi
    rm -rf "$dir"
    mkdir -p "$dir"
    # Detached, with no pipe of ctest's held open: ctest waits for those.
    setsid "$sim" --dir "$dir/sim" --plant "$plant" </dev/null >"$dir/out" 2>&1 &
    echo $! >"$dir/pid"
    i=0
    while ! grep -q '^ready$' "$dir/out" 2>/dev/null; do
      i=$((i + 1))
      if [ $i -gt 100 ] || ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        echo "kwz-sim did not start:" >&2
        cat "$dir/out" >&2
        exit 1
      fi
      sleep 0.1
    done
    cat "$dir/out"
    ;;
  stop)
    dir="$2"
    if [ -f "$dir/pid" ]; then
      kill "$(cat "$dir/pid")" 2>/dev/null || true
      rm -f "$dir/pid"
    fi
    ;;
  *)
    echo "usage: $0 start KWZ_SIM DIR PLANT | stop DIR" >&2
    exit 2
    ;;
esac
