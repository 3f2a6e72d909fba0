#!/usr/bin/env bash
# The real program under a real X server against the simulator command,
# asked to close in the middle of a Write: by the window manager's close
# request (WM_DELETE_WINDOW), by another X client destroying its window
# (XDestroyWindow) and by each of SIGTERM, SIGHUP and SIGINT. It
# must finish the transfer (the device holds the whole image, every block
# verified), then close as Exit does (INI file written). When idle, each
# signal and the window destroyed close it in order at once.
# Usage: e2e_close.sh PROGRAM SIMULATOR WM_DELETE   (run under tests/support/xvfb.sh)
set -euo pipefail
program=$1
simulator=$2
wm_delete=$3
work=$(mktemp -d)
sim=
app=
trap 'kill $sim $app 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL ($case): $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"

start() { # simulator options...
  rm -rf "$work/app" "$work/device"
  mkdir -p "$work/app" "$work/device"
  cp "$program" "$work/app/mvq40-setup"
  # The program's saved project; the device starts erased.
  plant_a_dhx > "$work/app/0001.DHX"
  "$simulator" --verbose --dump "$work/device/after.DHX" "$@" > "$work/device/out" 2> "$work/device/log" &
  sim=$!
  use_simulator_device
  "$work/app/mvq40-setup" &
  app=$!
  start_window
}

stop_simulator() { kill $sim; wait $sim || true; sim=; }

# With the main window gone, the message box is the program's one window;
# Return closes it.
answer_lone_box() { # seconds
  local box
  box=$(wait_window "$app" 'MVQ40 Setup' "$1")
  [[ $box != "$main" ]] || fail "the destroyed window is still listed"
  focus "$box"
  key Return
}

passed=0
for case in wm-delete destroyed TERM HUP INT; do
  start --pace
  key alt+w
  # The first block is on its way to the device.
  wait_until 10 "the Write to begin" grep -q '^<- w' "$work/device/log"
  if [[ $case == wm-delete ]]; then
    "$wm_delete" "$main"
    # The user is at the screen: the transfer's message is shown and waits.
    answer_box "$app" "$main" 30
  elif [[ $case == destroyed ]]; then
    "$wm_delete" --destroy "$main"
    answer_lone_box 30
  else
    kill -s "$case" $app
  fi
  wait_exit "$app" 30
  stop_simulator
  [[ "$(norm "$work/device/after.DHX")" == "$(norm "$work/app/0001.DHX")" ]] || {
    diff <(norm "$work/app/0001.DHX") <(norm "$work/device/after.DHX")  >&2; fail "device not wholly written"; }
  # The last line the unit heard is the verify request of the last block.
  last=$(grep '^<- ' "$work/device/log" | tail -n 1)
  [[ $last == "<- r7808"* ]] || fail "last request: $last"
  [[ $(grep -c '^<- r' "$work/device/log") -eq 16 ]] || fail "not all blocks verified"
  check_ini
  passed=$((passed + 1))
done

for signal in TERM HUP INT; do
  case="idle $signal"
  start
  kill -s "$signal" $app
  wait_exit "$app" 10
  stop_simulator
  check_ini
  passed=$((passed + 1))
done

case="idle destroyed"
start
"$wm_delete" --destroy "$main"
wait_exit "$app" 10
stop_simulator
check_ini
passed=$((passed + 1))
echo "$passed passed, 0 failed"
