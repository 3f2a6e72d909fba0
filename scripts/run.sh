#!/usr/bin/env bash
# Installs what building and running need, builds the program (not the
# tests or the benchmarks) and starts it. Its INI file and projects are in
# ~/.local/share/mvq40-setup/ (see the README: "Where the files live").
#
#   scripts/run.sh --demo [--keep] [SIMULATOR OPTIONS]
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
cmake --build --preset default --target mvq40-setup
exec build/src/mvq40-setup "$@"
