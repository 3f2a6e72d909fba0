#!/usr/bin/env bash
# Builds the program and starts it. Projects and the INI file live next to
# the executable, in build/src/.
#
#   scripts/run.sh --demo [SIMULATOR OPTIONS]
# starts it instead with a simulated programmer unit on COM1, so that Read
# and Write work without hardware (see scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--demo" ]]; then
  shift
  exec scripts/demo.sh "$@"
fi
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/src/mvq40-setup "$@"
