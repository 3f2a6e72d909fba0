#!/usr/bin/env bash
# The real program as a screen reader reads it: on a session bus of its own
# with the accessibility bus of at-spi2-core, the tree of every page read
# through AT-SPI (tests/window/a11y_tree.py) in review and in edit mode, a
# Read from the simulator, its box and its progress; the window, its tabs
# and status values; the text fields of a new project and of edit mode; the
# History page.
# Usage: e2e_a11y.sh PROGRAM SIMULATOR   (run under tests/support/xvfb.sh)
set -euo pipefail
program=$1
simulator=$2
here=$(dirname "${BASH_SOURCE[0]}")
[[ -x /usr/libexec/at-spi-bus-launcher ]] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
# A session bus of its own, unless this run is inside one already.
if [[ -z ${MVQ_A11Y_BUS:-} ]]; then
  MVQ_A11Y_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
work=$(mktemp -d)
sim= app= bus=
trap 'kill $sim $app $bus 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/../support/e2e_lib.sh"
tree() { /usr/bin/python3 "$here/a11y_tree.py" "$@" || fail "the tree ($*)"; }

/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
mkdir -p "$work/app" "$work/device"
cp "$program" "$work/app/mvq40-setup"
plant_a_dhx > "$work/device/before.DHX"
"$simulator" --load "$work/device/before.DHX" > "$work/device/out" &
sim=$!
use_simulator_device
printf 'Debug=1\r\nCalibrate=1\r\n' >> "$work/app/mvq40-setup.INI"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/app/mvq40-setup" &
app=$!
start_window
tree window
tree fields
tree settings
key alt+r
tree box "All data is read from Target"
answer_box "$app" "$main" 20
focus "$main"
tree progress 100
tree settings
key alt+e
tree settings
tree fields
key alt+c
# The History page, with the Read's record in its table.
key alt+h
tree history
key alt+x
wait_exit "$app" 10
app=
echo "1 passed, 0 failed"
