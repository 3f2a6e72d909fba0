#!/usr/bin/env bash
# Tries the program without hardware: starts the simulated programmer unit
# zqt52-sim on a pseudo-terminal and a portable copy of the program with
# its COM1 mapped to it.
#
#   scripts/demo.sh [--keep] [SIMULATOR OPTIONS]
#
# The copy, its INI file and its projects live in build/demo/ (remove the
# folder to start over). The simulated device starts each run holding the
# demo's settings (data/demo/device.DHX); --keep starts it with what the
# last run left in it instead (build/demo/device/memory.DHX, outside the
# program folder, so that it is not taken for a project). Other options
# go to the simulator, for example
#   scripts/demo.sh --silent-read-from=0x40     # the unit falls silent
#   scripts/demo.sh --change-word=9             # the device stores a word wrong
# The installed program does the same with `mvq40-setup --demo` (its folder
# is then ~/.local/share/mvq40-setup/demo/).
set -euo pipefail
cd "$(dirname "$0")/.."
keep=0
options=()
for option in "$@"; do
  if [[ $option == --keep ]]; then
    keep=1
  else
    options+=("$option")
  fi
done
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target mvq40-setup zqt52-sim

demo="$PWD/build/demo"
mkdir -p "$demo/device"
cp build/src/mvq40-setup "$demo/mvq40-setup"
# An INI file beside the copy makes it portable: its files stay here.
if [[ ! -f "$demo/mvq40-setup.INI" ]]; then
  printf '[Setup]\r\nCommPort=COM1\r\n\r\n[Ports]\r\nCOM1=%s\r\n' "$demo/device/zqt52" > "$demo/mvq40-setup.INI"
fi

memory="$demo/device/memory.DHX"
start="$PWD/data/demo/device.DHX"
if [[ $keep -eq 1 && -f "$memory" ]]; then
  start="$memory"
fi
build/tools/zqt52-sim/zqt52-sim --load "$start" --dump "$memory" --link "$demo/device/zqt52" "${options[@]}" \
  > "$demo/device/zqt52.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [[ -s "$demo/device/zqt52.out" ]] && break
  kill -0 "$sim" 2>/dev/null || { echo "zqt52-sim did not start" >&2; exit 1; }
  sleep 0.05
done
echo "Simulated programmer unit on $(head -n 1 "$demo/device/zqt52.out") (COM1); the device holds ${start#"$PWD"/}"
echo "and keeps what the program writes in ${memory#"$PWD"/} until the next run."
"$demo/mvq40-setup"
