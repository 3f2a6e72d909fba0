#!/usr/bin/env bash
# Builds everything and runs every test: the suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short smoke run of
# each fuzz harness; then the Windows build and its tests under Wine
# (tests/windows/run.sh). MVQ_QUICK=1 runs the plain suite only.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${MVQ_QUICK:-0}" == 1 ]]; then
  scripts/install-deps.sh --test
else
  scripts/install-deps.sh --fuzz
fi

# As many tests at a time as the machine has cores, at most 8 (MVQ_JOBS
# sets another number); a failed test's output is kept in the log.
cores=$(nproc)
jobs=${MVQ_JOBS:-$((cores < 8 ? cores : 8))}

cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default -j "$jobs"

if [[ "${MVQ_QUICK:-0}" != 1 ]]; then
  echo "== sanitizer suite"
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize
  ctest --preset sanitize -j "$jobs"

  echo "== fuzz smoke runs"
  cmake --preset fuzz -DMVQ_FUZZ_SECONDS="${MVQ_FUZZ_SECONDS:-10}" >/dev/null
  cmake --build --preset fuzz --target fuzzers
  ctest --test-dir build-fuzz -L fuzz --output-on-failure -j "$jobs"
fi

if [[ "${MVQ_QUICK:-0}" != 1 ]]; then
  echo "== Windows build and its tests under Wine"
  MVQ_JOBS=$jobs MVQ_QT_JOBS=${MVQ_QT_JOBS:-$jobs} tests/windows/run.sh
fi
