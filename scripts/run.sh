#!/usr/bin/env bash
# Builds the program and starts it. Projects and the INI file live next to
# the executable, in build/src/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/src/mvq40-setup "$@"
