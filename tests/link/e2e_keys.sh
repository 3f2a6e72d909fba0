#!/usr/bin/env bash
# The real program under a real X server, driven by keys only, against the
# simulator command: read a device, save what was read as a project, write
# it back, exit. Checks the simulator's dumped memory, the project file and
# the INI file the program wrote.
# Usage: e2e_keys.sh PROGRAM SIMULATOR   (run under xvfb-run)
set -euo pipefail
program=$1
simulator=$2
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null || true; kill $app 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/app" "$work/device"
cp "$program" "$work/app/mvq40-setup"
# The device holds project "Plant A": 230 VAC, min. limit -5 % offered to
# both relays.
printf '%s\r\n' :020000040000FA :1000000016000100E600E8030500000000003200D1 \
  :10001000000000000000000040006400F401C8007F :0800200040006400F401C80077 :02003E000000C0 \
  :0200A00020003E :0800C0005007616C746E4120D1 :00000001FF > "$work/device/before.DHX"

"$simulator" --load "$work/device/before.DHX" --dump "$work/device/after.DHX" > "$work/device/out" &
sim=$!
for _ in $(seq 100); do [[ -s "$work/device/out" ]] && break; sleep 0.05; done
device=$(head -n 1 "$work/device/out")
[[ -e "$device" ]] || fail "simulator gave no device"
printf '[Setup]\r\nCommPort=COM4\r\n[Ports]\r\nCOM4=%s\r\n' "$device" > "$work/app/mvq40-setup.INI"

"$work/app/mvq40-setup" &
app=$!

windows() { xdotool search --onlyvisible --name 'MVQ40 Setup' 2>/dev/null | wc -l; }
wait_windows() { # count, seconds
  local n=$(( $2 * 10 ))
  while (( n-- > 0 )); do
    [[ $(windows) -eq $1 ]] && return 0
    kill -0 $app 2>/dev/null || fail "program ended"
    sleep 0.1
  done
  fail "expected $1 window(s), have $(windows)"
}
key() { xdotool key --clearmodifiers "$@"; }
focus_main() { xdotool windowfocus --sync "$(xdotool search --onlyvisible --name 'MVQ40 Setup' | head -n 1)"; }
# A message box opens, Return closes it.
answer_box() { wait_windows 2 "$1"; sleep 0.2; key Return; wait_windows 1 10; }

wait_windows 1 20
focus_main
key alt+r
answer_box 20
key alt+s
answer_box 20
[[ -f "$work/app/0001.DHX" ]] || fail "no project file saved"
key alt+w
answer_box 30
key alt+x
for _ in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
kill -0 $app 2>/dev/null && fail "program did not close"
kill $sim; wait $sim || true

norm() { tr -d '\r' < "$1"; }
# What was read, saved and written back is the device's own image.
[[ "$(norm "$work/device/after.DHX")" == "$(norm "$work/device/before.DHX")" ]] || {
  diff <(norm "$work/device/before.DHX") <(norm "$work/device/after.DHX") >&2; fail "device memory changed"; }
[[ "$(norm "$work/app/0001.DHX")" == "$(norm "$work/device/before.DHX")" ]] || {
  diff <(norm "$work/device/before.DHX") <(norm "$work/app/0001.DHX") >&2; fail "project file differs"; }
grep -q $'^Description=Plant A\r$' "$work/app/mvq40-setup.INI" || fail "INI lacks the description: $(cat -A "$work/app/mvq40-setup.INI")"
grep -q $'^CommPort=COM4\r$' "$work/app/mvq40-setup.INI" || fail "INI lacks the port"
echo "1 passed, 0 failed"
