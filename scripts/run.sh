#!/usr/bin/env bash
# Builds the suite and starts the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -x build/app/wkwz ]; then
  exec build/app/wkwz "$@"
fi
exec build/cli/kwz --help
