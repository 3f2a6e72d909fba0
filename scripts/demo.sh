#!/usr/bin/env bash
# Tries the program without hardware: starts the simulated programmer unit
# zqt52-sim on a pseudo-terminal and the program with its COM1 mapped to it.
# The program, its INI file and its projects live in build/demo/; the
# simulated device's memory, kept from one run to the next, in
# build/demo/device/memory.DHX (outside the program folder, so that it is
# not taken for a project).
# Options are passed to the simulator, for example
#   scripts/demo.sh --silent-read-from=0x40     # the unit falls silent
#   scripts/demo.sh --change-word=9             # the device stores a word wrong
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

demo="$PWD/build/demo"
mkdir -p "$demo/device"
cp build/src/mvq40-setup "$demo/mvq40-setup"
if [[ ! -f "$demo/mvq40-setup.INI" ]]; then
  printf '[Setup]\r\nCommPort=COM1\r\n\r\n[Ports]\r\nCOM1=%s\r\n' "$demo/device/zqt52" > "$demo/mvq40-setup.INI"
fi

memory="$demo/device/memory.DHX"
sim_args=(--dump "$memory" --link "$demo/device/zqt52")
[[ -f "$memory" ]] && sim_args+=(--load "$memory")
build/tools/zqt52-sim/zqt52-sim "${sim_args[@]}" "$@" > "$demo/device/zqt52.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [[ -s "$demo/device/zqt52.out" ]] && break
  kill -0 "$sim" 2>/dev/null || { echo "zqt52-sim did not start" >&2; exit 1; }
  sleep 0.05
done
echo "Simulated programmer unit on $(head -n 1 "$demo/device/zqt52.out") (COM1); device memory in $memory"
"$demo/mvq40-setup"
