#!/usr/bin/env bash
# Runs a Windows test program under Wine, for ctest (the Windows build's
# CMAKE_CROSSCOMPILING_EMULATOR):
#   wine-run.sh PREFIX LIBRARY-FOLDER... -- PROGRAM.exe [ARG ...]
# PREFIX is the Wine prefix (made on first use); the library folders (Qt's,
# GCC's) are put on the program's path.
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shift
path=
while [[ $# -gt 0 && $1 != *.exe ]]; do
  path+="${path:+;}Z:${1//\//\\}"
  shift
done
export WINEPATH=$path
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Two tests that start at once make the prefix once.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1
  flock -u 9
fi
exec wine "$@"
