#!/usr/bin/env bash
# The real program under a real X server against the simulator command,
# its line trace ([Trace] Enabled=1) going into a FIFO whose reader goes
# away in the middle of a Write. The trace failing must not stop the
# program nor the transfer: the Write ends with its own box (the device
# holds the whole image), then a second box tells of the trace, and Exit
# closes as always (status 0, INI file written).
# Usage: e2e_trace.sh PROGRAM SIMULATOR   (run under tests/support/xvfb.sh)
set -euo pipefail
program=$1
simulator=$2
work=$(mktemp -d)
sim=
app=
reader=
case="trace into a FIFO whose reader goes away"
trap 'kill $sim $app $reader 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL ($case): $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# Answers the message box that is open over the main window; returns once
# that box is gone, whether or not another one follows at once.
answer_this_box() { # seconds
  local box
  wait_count "$app" 2 "$1"
  box=$(windows_of "$app" | grep -vx "$main" | head -n 1)
  [[ -n $box ]] || fail "no message box"
  focus "$box"
  key Return
  this_box_gone() { ! windows_of "$app" | grep -qx "$box"; }
  wait_until 10 "box $box to close" this_box_gone
}

mkdir -p "$work/app" "$work/device"
cp "$program" "$work/app/mvq40-setup"
# The program's saved project; the device starts erased.
plant_a_dhx > "$work/app/0001.DHX"
"$simulator" --verbose --pace --dump "$work/device/after.DHX" > "$work/device/out" 2> "$work/device/log" &
sim=$!
use_simulator_device
printf '[Trace]\r\nEnabled=1\r\n' >> "$work/app/mvq40-setup.INI"
mkfifo "$work/app/mvq40-setup.trace"
cat "$work/app/mvq40-setup.trace" > "$work/trace" &
reader=$!

"$work/app/mvq40-setup" &
app=$!
start_window
key alt+w
# The first block is on its way to the device; the reader goes.
wait_until 10 "the Write to begin" grep -q '^<- w' "$work/device/log"
wait_until 10 "the reader to take the first block's record" grep -q ' > w' "$work/trace"
kill "$reader"
wait "$reader" 2>/dev/null || true
reader=
# The Write's own box ("All data is written to target"), then the trace's.
answer_this_box 60
answer_this_box 20
wait_windows 1 10
focus "$main"
key alt+x
wait_exit "$app" 10
app=
kill $sim
wait $sim || true
sim=

[[ "$(norm "$work/device/after.DHX")" == "$(norm "$work/app/0001.DHX")" ]] || {
  diff <(norm "$work/app/0001.DHX") <(norm "$work/device/after.DHX") >&2; fail "device not wholly written"; }
[[ $(grep -c '^<- r' "$work/device/log") -eq 16 ]] || fail "not all blocks verified"
check_ini
echo "1 passed, 0 failed"
