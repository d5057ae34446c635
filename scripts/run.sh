#!/usr/bin/env bash
# Builds the suite and starts the main program wkwz on a demo plant: the
# controller simulator kwz-sim runs the plant of scripts/demo-plant.json
# (two lines, COM1 and COM2, on pseudo-terminals), the controllers of
# scripts/demo-controllers.tsv are registered in the database once, and wkwz
# opens with /AUTOSTART, so the monitor comes up by itself, without a login.
# Stopping wkwz stops the simulator.
#
# wkwz works in a folder of its own: $KWZ_HOME, by default ~/kwz, holding the
# station files (syscnf.dat, setpro.dat, wkwz.ini) and the database in DANE/
# (the default alias "brevaldkwz" points at ./DANE of the folder the program
# starts in). The simulator's line links are in its sim/ folder and its log
# in kwz-sim.log.
#
#   bash scripts/run.sh            the demo: the monitor opens by itself
#   bash scripts/run.sh --login    the same plant, but the start window and the
#                                  login (code "Adm") as in daily use
#   other arguments go to wkwz
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) the program runs
# on Xvfb, saves a picture of the monitor once every controller has been read
# (KWZ_SCREENSHOT_DELAY ms, 45000 by default) and closes; the picture's path
# is printed.
#
# Only wkwz, kwz and kwz-sim are built (into ./build, after the packages
# they need are installed); the tests and benchmarks are built by the test
# command. KWZ_BUILD=<build folder>: use that configured build folder
# instead.
# KWZ_PLANT=<file>, KWZ_PLANT_CONTROLLERS=<file>, KWZ_PLANT_NAMES=<file>:
# another plant, its registrations and its process names.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -n "${KWZ_BUILD:-}" ]; then
  build=$(cd "$KWZ_BUILD" && pwd)
  cmake --build "$build" --target wkwz kwz kwz-sim
else
  bash scripts/setup.sh wkwz kwz kwz-sim
  build=$root/build
fi
kwz=$build/cli/kwz
wkwz=$build/app/wkwz
sim=$build/sim/kwz-sim
plant=$(realpath "${KWZ_PLANT:-$root/scripts/demo-plant.json}")
registrations=$(realpath "${KWZ_PLANT_CONTROLLERS:-$root/scripts/demo-controllers.tsv}")
names=$(realpath "${KWZ_PLANT_NAMES:-$root/scripts/demo-names.tsv}")

login=0
args=()
for a in "$@"; do
  if [ "$a" = "--login" ]; then login=1; else args+=("$a"); fi
done

home=${KWZ_HOME:-$HOME/kwz}
mkdir -p "$home/DANE"
cd "$home"

# A new station: default parameters, and a last run that ended properly
# (52-byte record, first byte the closed-properly flag), so the first start
# does not offer to check a database that is about to be made.
if [ ! -f syscnf.dat ]; then
  "$kwz" settings set --file syscnf.dat backupMode=0 noVerifyAfterBadEnd=0 autostart=0
fi
if [ ! -f setpro.dat ]; then
  { printf '\001'; head -c 51 /dev/zero; } > setpro.dat
fi
"$kwz" db init --data "$home/DANE"

# The alias registry may point "brevaldkwz" elsewhere (another station set
# up by hand): say which database the program will open.
aliases=${XDG_CONFIG_HOME:-$HOME/.config}/Brevald/aliasy.ini
if [ -f "$aliases" ]; then
  path=$(awk -F= '/^\[/{s=($0=="[alias_brevaldkwz]")} s&&$1=="PATH"{print substr($0,6)}' "$aliases")
  if [ -n "$path" ] && [ "$path" != "./DANE" ]; then
    echo "Note: $aliases points the alias brevaldkwz at $path; wkwz opens that database, not $home/DANE."
  fi
fi

# The simulated plant. It must end with this script, however that ends.
simdir=$home/sim
simlog=$home/kwz-sim.log
mkdir -p "$simdir"
simpid=
stop_sim() {
  if [ -n "$simpid" ] && kill -0 "$simpid" 2>/dev/null; then
    kill -TERM "$simpid" 2>/dev/null || true
    wait "$simpid" 2>/dev/null || true
  fi
  simpid=
}
trap stop_sim EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
"$sim" --dir "$simdir" --plant "$plant" </dev/null >"$simlog" 2>&1 &
simpid=$!
for _ in $(seq 300); do  # 30 s: a loaded machine starts slowly
  grep -qx ready "$simlog" && break
  kill -0 "$simpid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -qx ready "$simlog"; then
  echo "kwz-sim did not start (see $simlog):" >&2
  cat "$simlog" >&2
  exit 1
fi
echo "Simulator running (pid $simpid): $plant"
grep -v -x ready "$simlog" | sed 's/^/  line /'

# The program's ports COM1 and COM2 are the simulator's lines; whatever
# else wkwz.ini holds stays.
ini=$home/wkwz.ini
[ -f "$ini" ] || : >"$ini"
awk -v c1="COM1=$simdir/COM1" -v c2="COM2=$simdir/COM2" '
  /^[ \t]*\[/ { inPorts = ($0 ~ /^[ \t]*\[Porty\][ \t]*$/); print; if (inPorts) { found = 1; print c1; print c2 }; next }
  inPorts && /^[ \t]*COM[12][ \t]*=/ { next }
  { print }
  END { if (!found) { print "[Porty]"; print c1; print c2 } }' "$ini" >"$ini.new"
mv "$ini.new" "$ini"

# The demo controllers, each registered once (by name).
known=$("$kwz" controller list --data "$home/DANE" | cut -f2)
added=0
while IFS=$'\t' read -r com addr proto type name; do
  case $com in '' | '#'*) continue ;; esac
  if grep -qxF -- "$name" <<<"$known"; then continue; fi
  "$kwz" controller add --data "$home/DANE" --name "$name" --com "$com" --addr "$addr" --speed 9600 \
    --proto "$proto" --type "$type" >/dev/null
  added=$((added + 1))
done <"$registrations"
[ "$added" -eq 0 ] || echo "Registered $added demo controllers in $home/DANE."

# The names the chambers' products are shown under, each added once (a name
# a user gave meanwhile stays).
knownNames=$("$kwz" name list --data "$home/DANE" | awk -F'\t' '$1 == "wyrób" { print $2 }')
while IFS=$'\t' read -r product name; do
  case $product in '' | '#'*) continue ;; esac
  if grep -qxF -- "$product" <<<"$knownNames"; then continue; fi
  "$kwz" name add --data "$home/DANE" --product "$product" --name "$name" >/dev/null
done <"$names"

start=()
[ "$login" -eq 1 ] || start=(/AUTOSTART)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot=$home/wkwz-monitor.png
  rm -f "$shot"
  echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): running wkwz on Xvfb with /AUTOSTART"
  echo "in $home; a picture of the monitor goes to $shot."
  status=0
  # Each chamber's first poll also fetches the backlog its buffer holds, so
  # a full round takes half a minute before every box is filled.
  KWZ_SCREENSHOT=$shot KWZ_SCREENSHOT_DELAY=${KWZ_SCREENSHOT_DELAY:-45000} QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$wkwz" /AUTOSTART "${args[@]}" || status=$?
  if [ "$status" -ne 0 ] || [ ! -f "$shot" ]; then
    echo "wkwz ended with code $status and no picture (is another wkwz of this user running?)" >&2
    [ "$status" -ne 0 ] || status=1
    exit "$status"
  fi
  echo "Monitor: $shot"
  exit 0
fi

echo "Starting wkwz in $home."
if [ "$login" -eq 1 ]; then
  echo "The first interactive start asks for a password for the administrator \"Adm\";"
  echo "then log in with the code \"Adm\" and that password."
else
  echo "The monitor opens by itself within a few seconds; close it (Esc) to reach the main window."
fi
echo "Closing wkwz stops the simulator."
# In the background, so that a signal to this script reaches the program as
# a request to close (wkwz closes the normal way on SIGTERM) before the
# simulator goes.
wkwzpid=
stop_wkwz() {
  if [ -n "$wkwzpid" ]; then
    kill -TERM "$wkwzpid" 2>/dev/null || true
    for _ in $(seq 150); do
      kill -0 "$wkwzpid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$wkwzpid" 2>/dev/null; then
      echo "wkwz did not close within 15 s of SIGTERM; killed (its next start sees a bad end)" >&2
      kill -KILL "$wkwzpid" 2>/dev/null || true
    fi
    wait "$wkwzpid" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'stop_wkwz 130' INT
trap 'stop_wkwz 143' TERM
"$wkwz" "${start[@]}" "${args[@]}" </dev/null &
wkwzpid=$!
status=0
wait "$wkwzpid" || status=$?
wkwzpid=
exit "$status"
