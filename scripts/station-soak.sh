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
exec bash "$(dirname "$0")/soak.sh" --station "$@"
