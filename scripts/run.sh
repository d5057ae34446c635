#!/usr/bin/env bash
# Builds the suite and starts the main program wkwz in a working folder of
# its own: $KWZ_HOME, by default ~/kwz, holding the station files
# (syscnf.dat, setpro.dat) and the database in DANE/ (the default alias
# "brevaldkwz" points at ./DANE of the folder the program starts in).
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) the program runs
# on Xvfb with /AUTOSTART (no login is possible there), saves a picture of
# its main window and closes; the picture's path is printed.
#
# KWZ_BUILD=<build folder>: use that configured build folder (only wkwz and
# kwz are built there) instead of the full set-up into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -n "${KWZ_BUILD:-}" ]; then
  build=$(cd "$KWZ_BUILD" && pwd)
  cmake --build "$build" --target wkwz kwz
else
  bash scripts/setup.sh
  build=$root/build
fi
kwz=$build/cli/kwz
wkwz=$build/app/wkwz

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

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shot=$home/wkwz-main-window.png
  rm -f "$shot"
  echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): running wkwz on Xvfb with /AUTOSTART"
  echo "in $home; a picture of its main window goes to $shot."
  status=0
  KWZ_SCREENSHOT=$shot QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$wkwz" /AUTOSTART || status=$?
  if [ "$status" -ne 0 ] || [ ! -f "$shot" ]; then
    echo "wkwz ended with code $status and no picture (is another wkwz of this user running?)" >&2
    [ "$status" -ne 0 ] || status=1
    exit "$status"
  fi
  echo "Main window: $shot"
  exit 0
fi

echo "Starting wkwz in $home."
echo "The first interactive start asks for a password for the administrator \"Adm\";"
echo "then log in with the code \"Adm\" and that password."
exec "$wkwz" "$@"
