#!/usr/bin/env bash
# The real program under a real X server against the simulator command,
# its line trace ([Trace] Enabled=1) named by a FIFO that nobody reads.
# Opening it must not keep the window from showing: the trace is refused
# at start-up with its box (before the window shows), and the program
# works without it: a Write
# ends with its own box (the device holds the whole image, verified), and
# Exit closes as always (status 0, INI file written).
# Usage: e2e_trace.sh PROGRAM SIMULATOR   (run under tests/support/xvfb.sh)
set -euo pipefail
program=$1
simulator=$2
work=$(mktemp -d)
sim=
app=
case="trace file that is a FIFO nobody reads"
trap 'kill $sim $app 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL ($case): $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"

mkdir -p "$work/app" "$work/device"
cp "$program" "$work/app/mvq40-setup"
# The program's saved project; the device starts erased.
plant_a_dhx > "$work/app/0001.DHX"
"$simulator" --verbose --pace --dump "$work/device/after.DHX" > "$work/device/out" 2> "$work/device/log" &
sim=$!
use_simulator_device
printf '[Trace]\r\nEnabled=1\r\n' >> "$work/app/mvq40-setup.INI"
mkfifo "$work/app/mvq40-setup.trace"

"$work/app/mvq40-setup" &
app=$!
# The trace's box comes first, while the window starts up.
box=$(wait_window "$app" 'MVQ40 Setup' 20)
focus "$box"
key Return
main=$(wait_window "$app" 'MVQ40 Setup - ' 20)
wait_windows 1 10
[[ -p "$work/app/mvq40-setup.trace" ]] || fail "the FIFO was replaced"
focus "$main"
key alt+w
# The Write's own box ("All data is written to target"), and no other.
answer_box "$app" "$main" 60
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
