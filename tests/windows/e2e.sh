#!/usr/bin/env bash
# End-to-end tests of the Windows build under Wine: the real mvq40-cli.exe
# and mvq40-setup.exe of the portable folder (scripts/build-windows.sh)
# against the simulated programmer unit (zqt52-sim of the Linux build) on
# a pseudo-terminal that Wine maps as COM1; then the installer, run
# silently, and its uninstaller. Each run has a Wine prefix of its own.
#
#   tests/windows/e2e.sh BUILD-WINDOWS-DIR ZQT52-SIM
# Runs under an X server of its own (tests/support/xvfb.sh) for the window.
# Prints one line a check and "N passed, N failed" at the end; exit status
# 0 when every check passed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
sim=$2
version=$(sed -n 's/^project(MVQ40Setup VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
portable=$build/mvq40-setup-$version-windows
installer=$build/mvq40-setup-$version-setup.exe

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
passed=0
failed=0
check() { # NAME CONDITION-COMMAND...
  local name=$1
  shift
  if "$@"; then
    echo "PASS $name"
    passed=$((passed + 1))
  else
    echo "FAIL $name"
    failed=$((failed + 1))
  fi
}
contains() { grep -qF -- "$2" "$1"; }
# A path of this machine as Wine's Z: drive shows it.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

wineboot -i >/dev/null 2>&1
# Without a window manager every close of a window would wait 2 s.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# The simulated unit, its memory loaded from the demo project and written
# out at its end.
"$sim" --load="$here/../../data/demo/device.DHX" --dump="$work/unit.DHX" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  [[ -s $work/sim.out ]] && break
  sleep 0.1
done
pty=$(head -1 "$work/sim.out")
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$pty" /f >/dev/null 2>&1
wineserver -w

# A portable copy in a folder whose name is not ASCII.
copy=$work/Süd-Łódź
cp -r "$portable" "$copy"
printf '[Setup]\r\nCommPort=COM1\r\n' >"$copy/mvq40-setup.INI"
cli() { timeout 60 wine "$copy/mvq40-cli.exe" "$@"; }

# --- The command line --------------------------------------------------------
cli identify >"$work/identify.txt" 2>&1
check "identify" contains "$work/identify.txt" "ZQT52 software version 1 on COM1"

# The port list: COM1, which Wine has, may be opened (Windows gives
# serial ports no rights by user).
cli ports >"$work/ports.txt" 2>&1
check "ports lists COM1 as one that may be opened" grep -q '^\\\\\.\\COM1  COM1 .* may be opened'$'\r''$' "$work/ports.txt"

cli read -o "$(winpath "$work/Łódź.DHX")" >"$work/read.txt" 2>&1
check "read to a file of a non-ASCII name" test -s "$work/Łódź.DHX"
check "read shows the device's description" contains "$work/read.txt" 'Riverside substation'

cli set "$(winpath "$work/Łódź.DHX")" -o "$(winpath "$work/Süd.DHX")" \
  'Master / Desciption=Feeder Süd' 'Master / Voltage / Nominal=400 VAC' >"$work/set.txt" 2>&1
check "set a non-ASCII description" test -s "$work/Süd.DHX"

# A console shows the description's letters whatever its code page: Wine
# gives the program a console of its own on a terminal (script makes
# one), and writes what it shows there in the terminal's UTF-8; its
# cursor moves are taken out, a move to the right as blanks.
LC_ALL=C.UTF-8 script -qec "timeout 60 wine '$copy/mvq40-cli.exe' show '$(winpath "$work/Süd.DHX")'" /dev/null \
  </dev/null >"$work/console.raw" 2>&1
perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[a-zA-Z]//g; s/\r//g' "$work/console.raw" >"$work/console.txt"
check "a console shows a non-ASCII description" contains "$work/console.txt" 'Master / Desciption: "Feeder Süd"'

cli write "$(winpath "$work/Süd.DHX")" >"$work/write.txt" 2>&1
check "write with verify" contains "$work/write.txt" "is written to the device and verified"

cli read >"$work/after.txt" 2>&1
check "the device holds the description written" contains "$work/after.txt" 'Feeder Süd'
check "the device holds the voltage written" contains "$work/after.txt" 'Master / Voltage / Nominal: 400 VAC'

cli print "$(winpath "$work/Süd.DHX")" -o "$(winpath "$work/Łódź.pdf")" >"$work/print.txt" 2>&1
pdftotext "$work/Łódź.pdf" "$work/print-text.txt" 2>/dev/null
check "print to a PDF" contains "$work/print-text.txt" 'Feeder Süd'

check "the history beside the executable" test -s "$copy/history/history.jsonl"
cli history >"$work/history.txt" 2>&1
check "history lists the write" contains "$work/history.txt" 'written and verified'

# --- The window --------------------------------------------------------------
# The program's windows on the screen: the main window and its boxes all
# have "MVQ40 Setup" in their titles. Each step waits for the box it
# brings, however long the transfer takes on a loaded machine, rather
# than for a fixed time.
windows_shown() { xdotool search --onlyvisible --name 'MVQ40 Setup' 2>/dev/null | wc -l; }
await_windows() { # COUNT: up to a minute
  for _ in $(seq 300); do
    [[ $(windows_shown) -eq $1 ]] && return 0
    sleep 0.2
  done
  return 1
}
rm -f "$copy"/*.DHX
wine "$copy/mvq40-setup.exe" >"$work/window.log" 2>&1 &
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^MVQ40 Setup' 2>/dev/null | head -1)
  [[ -n $window ]] && break
  sleep 0.2
done
check "the window shows" test -n "$window"
if [[ -n $window ]]; then
  await_windows 1
  xdotool windowfocus --sync "$window" 2>/dev/null
  # Read (Alt+R) and its box ("All data is read from Target"), then Save
  # (Alt+S) into the program folder and its box.
  xdotool key --window "$window" alt+r
  await_windows 2
  import -window root "$work/read.png" 2>/dev/null
  xdotool key Return
  await_windows 1
  xdotool key --window "$window" alt+s
  await_windows 2
  xdotool key Return
  await_windows 1
  saved=$(compgen -G "$copy/*.DHX" | head -1)
  check "the window reads the device and saves it as a project" test -n "$saved"
  if [[ -n $saved ]]; then
    cli show "$(winpath "$saved")" >"$work/saved.txt" 2>&1
    check "the saved project holds the device's description" contains "$work/saved.txt" 'Feeder Süd'
  fi
  xdotool key --window "$window" alt+x
  for _ in $(seq 50); do
    xdotool search --name '^MVQ40 Setup' >/dev/null 2>&1 || break
    sleep 0.2
  done
  check "the INI file beside the executable keeps the port" contains "$copy/mvq40-setup.INI" "CommPort=COM1"
fi

# --- The installer -----------------------------------------------------------
if [[ -f $installer ]]; then
  timeout 120 wine "$installer" /S
  wineserver -w
  programs=$WINEPREFIX/drive_c/Program\ Files/MVQ40\ Setup
  check "the installer puts the program into Program Files" test -f "$programs/mvq40-setup.exe"
  check "an installed copy has no INI file of its own" test ! -e "$programs/mvq40-setup.INI"
  menu=$(find "$WINEPREFIX/drive_c" -name 'MVQ40 Setup.lnk' 2>/dev/null | head -1)
  check "the Start menu entry" test -n "$menu"
  timeout 60 wine "$programs/mvq40-cli.exe" --port COM1 identify >"$work/installed.txt" 2>&1
  check "the installed command line reaches the unit" contains "$work/installed.txt" "ZQT52 software version"
  # The installed window keeps its INI file in the user's folder.
  wine "$programs/mvq40-setup.exe" >"$work/installed-window.log" 2>&1 &
  for _ in $(seq 100); do
    window=$(xdotool search --name '^MVQ40 Setup' 2>/dev/null | head -1)
    [[ -n $window ]] && break
    sleep 0.2
  done
  if [[ -n $window ]]; then
    sleep 1
    xdotool key --window "$window" alt+x
  fi
  wineserver -w
  user_ini=$(find "$WINEPREFIX/drive_c/users" -path '*AppData/Local/mvq40-setup/mvq40-setup.INI' 2>/dev/null | head -1)
  check "the installed copy keeps its INI file per user" test -n "$user_ini"
  timeout 120 wine "$programs/uninstall.exe" /S
  for _ in $(seq 100); do
    [[ -e $programs/mvq40-setup.exe ]] || break
    sleep 0.2
  done
  wineserver -w
  check "the uninstaller takes the program away" test ! -e "$programs/mvq40-setup.exe"
  check "the uninstaller takes the Start menu entry away" test ! -e "$menu"
  check "the uninstaller leaves the user's files" test -f "$user_ini"
fi

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
