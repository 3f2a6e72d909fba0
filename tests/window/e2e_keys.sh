#!/usr/bin/env bash
# The real program under a real X server, driven by keys only, against the
# simulator command: read a device, save what was read as a project, write
# it back, exit. Checks the simulator's dumped memory, the project file and
# the INI file the program wrote.
# Usage: e2e_keys.sh PROGRAM SIMULATOR   (run under tests/support/xvfb.sh)
set -euo pipefail
program=$1
simulator=$2
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null || true; kill $app 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"

mkdir -p "$work/app" "$work/device"
cp "$program" "$work/app/mvq40-setup"
# The device holds project "Plant A".
plant_a_dhx > "$work/device/before.DHX"

"$simulator" --load "$work/device/before.DHX" --dump "$work/device/after.DHX" > "$work/device/out" &
sim=$!
use_simulator_device

"$work/app/mvq40-setup" &
app=$!

# A message box opens, Return closes it and the keys go to the window again.
answer() { answer_box "$app" "$main" "$1"; focus "$main"; }

start_window
key alt+r
answer 20
key alt+s
answer 20
[[ -f "$work/app/0001.DHX" ]] || fail "no project file saved"
key alt+w
answer 30
key alt+x
wait_exit "$app" 10
app=
kill $sim; wait $sim || true

# What was read, saved and written back is the device's own image.
[[ "$(norm "$work/device/after.DHX")" == "$(norm "$work/device/before.DHX")" ]] || {
  diff <(norm "$work/device/before.DHX") <(norm "$work/device/after.DHX") >&2; fail "device memory changed"; }
[[ "$(norm "$work/app/0001.DHX")" == "$(norm "$work/device/before.DHX")" ]] || {
  diff <(norm "$work/device/before.DHX") <(norm "$work/app/0001.DHX") >&2; fail "project file differs"; }
check_ini
echo "1 passed, 0 failed"
