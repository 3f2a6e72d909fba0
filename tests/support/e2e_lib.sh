# Shared by the end-to-end scripts of the real program under a real X
# server against the simulator command. Sourced; the script defines
# `fail MESSAGE`, and sets `work` (its scratch folder, with app/ and device/
# in it) and `app` (the program's process id) before using these.

source "$(dirname "${BASH_SOURCE[0]}")/x11_lib.sh"

norm() { tr -d '\r' < "$1"; }

# The saved project "Plant A": 230 VAC, min. limit -5 % offered to both
# relays.
plant_a_dhx() {
  printf '%s\r\n' :020000040000FA :1000000016000100E600E8030500000000003200D1 \
    :10001000000000000000000040006400F401C8007F :0800200040006400F401C80077 :02003E000000C0 \
    :0200A00020003E :0800C0005007616C746E4120D1 :00000001FF
}

# Waits for the simulator to name its device (the first line of
# device/out) and makes it the program's COM4 in the INI file.
use_simulator_device() {
  wait_until 10 "the simulator's device" test -s "$work/device/out"
  local device
  device=$(head -n 1 "$work/device/out")
  [[ -e "$device" ]] || fail "simulator gave no device"
  printf '[Setup]\r\nCommPort=COM4\r\n[Ports]\r\nCOM4=%s\r\n' "$device" > "$work/app/mvq40-setup.INI"
}

wait_windows() { wait_count "$app" "$@"; } # count, seconds
# The program's window, once it shows; then the keys go to it.
start_window() {
  main=$(wait_window "$app" 'MVQ40 Setup' 20)
  focus "$main"
}

# The INI file the program wrote at its close holds both of its keys.
check_ini() {
  grep -q $'^Description=Plant A\r$' "$work/app/mvq40-setup.INI" || fail "INI lacks the description: $(cat -A "$work/app/mvq40-setup.INI")"
  grep -q $'^CommPort=COM4\r$' "$work/app/mvq40-setup.INI" || fail "INI lacks the port"
}
