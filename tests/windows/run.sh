#!/usr/bin/env bash
# The Windows tests: builds the Windows program (scripts/build-windows.sh,
# Qt for Windows from its cache), the simulated unit of the Linux build,
# and runs tests/windows/e2e.sh under an X server of its own. Not part of
# scripts/test.sh yet.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh --test
scripts/build-windows.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zqt52-sim
exec tests/support/xvfb.sh tests/windows/e2e.sh build-windows build/tools/zqt52-sim/zqt52-sim
