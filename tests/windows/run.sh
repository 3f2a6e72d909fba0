#!/usr/bin/env bash
# The Windows tests: builds the Windows program (scripts/build-windows.sh,
# Qt for Windows from its cache) with the tests that run under Wine (core,
# the Windows file layer) and runs them, then builds the simulated unit of
# the Linux build and runs tests/windows/e2e.sh under an X server of its
# own. scripts/test.sh runs it after the Linux suites.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps.sh --test
scripts/build-windows.sh
cmake build-windows -DMVQ_WINDOWS_TESTS=ON >/dev/null
jobs=${MVQ_JOBS:-$(nproc)}
cmake --build build-windows --parallel "$jobs"
ctest --test-dir build-windows -j "$jobs"
cmake --preset default >/dev/null
cmake --build --preset default --target zqt52-sim
exec tests/support/xvfb.sh tests/windows/e2e.sh build-windows build/tools/zqt52-sim/zqt52-sim
