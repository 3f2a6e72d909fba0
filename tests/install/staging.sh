#!/usr/bin/env bash
# An install into a staging root (DESTDIR), checked as a desktop would use
# it, and the installed program started from its menu entry's command:
# with a fresh home it keeps its INI file and first project in the per-user
# folder and writes nothing beside the executable; a copy with an INI file
# beside it (a portable copy) keeps its files there. Run under tests/support/xvfb.sh.
# Usage: staging.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
app=
unit=
trap '[[ -n $app ]] && kill $app 2>/dev/null; [[ -n $unit ]] && kill $unit 2>/dev/null; rm -rf "$work"' EXIT
passed=0
check() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*" >&2; echo "$passed passed, 1 failed"; exit 1; }

stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr > "$work/install.log" || fail "install: $(cat "$work/install.log")"
(cd "$stage" && find . -type f -printf '%P\n' | sort) > "$work/files"
diff <(sort "$source/tests/install/files.txt") "$work/files" >&2 || fail "installed files differ from tests/install/files.txt"
[[ -x "$stage/usr/bin/mvq40-setup" ]] || fail "program not executable"
check "installed files"

share="$stage/usr/share"
desktop-file-validate "$share/applications/mvq40-setup.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$share/metainfo/org.mvq40.setup.metainfo.xml" || fail "metainfo"
appstreamcli validate-tree --no-net "$stage/usr" > "$work/tree" || fail "installed tree: $(cat "$work/tree")"
check "desktop entry and metainfo validated"

zcat "$share/man/man1/mvq40-setup.1.gz" > "$work/page.1"
warnings=$(groff -man -Tutf8 -ww -z "$work/page.1" 2>&1)
[[ -z $warnings ]] || fail "manual page: $warnings"
MANWIDTH=80 man -l "$work/page.1" > "$work/page.txt" 2>/dev/null || fail "man cannot show the manual page"
grep -q 'mvq40-setup - set up the MVQ40' "$work/page.txt" || fail "manual page has no NAME line"
check "manual page"

# Each PNG size is the SVG drawn at that size (data/icons/render.sh).
for png in "$share"/icons/hicolor/*x*/apps/mvq40-setup.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  rsvg-convert -w "${size%x*}" -h "${size%x*}" "$share/icons/hicolor/scalable/apps/mvq40-setup.svg" -o "$work/drawn.png"
  differ=$(compare -metric AE -fuzz 3% "$png" "$work/drawn.png" null: 2>&1 || true)
  [[ $differ == 0 ]] || fail "icon $size differs from the SVG in $differ pixels"
done
check "icon sizes match the SVG"

# The command of the menu entry, found through PATH as a desktop does.
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$share/applications/mvq40-setup.desktop")
[[ $exec_line == mvq40-setup ]] || fail "Exec is '$exec_line'"

source "$source/tests/support/x11_lib.sh"
# Starts the program in the folder's environment, saves a new project and
# closes: its INI file and project are written.
save_project() { # home, command...
  local home=$1
  shift
  mkdir -p "$home"
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" PATH="$stage/usr/bin:$PATH" "$@" &
  app=$!
  local wid
  wid=$(wait_window "$app" 'MVQ40 Setup' 20)
  # Read once and searched as a whole: grep -q ending early would break a
  # pipe that xprop still writes to, which pipefail takes for a failure.
  local icons
  icons=$(xprop -id "$wid" _NET_WM_ICON)
  for size in 16 24 32 48 64 128; do
    grep -aq "Icon ($size x $size)" <<<"$icons" || fail "the window has no icon of $size pixels"
  done
  focus "$wid"
  key alt+d
  xdotool type --delay 20 'Installed test'
  key alt+s
  answer_box "$app" "$wid" 20
  focus "$wid"
  key alt+x
  wait_exit "$app" 10
  app=
}
has_project() { # folder
  [[ -f "$1/0001.DHX" ]] || fail "no 0001.DHX in $1: $(ls -A "$1" 2>&1)"
  tr -d '\r' < "$1/mvq40-setup.INI" | grep -qx 'Description=Installed test' || fail "$1/mvq40-setup.INI: $(cat -A "$1/mvq40-setup.INI")"
}

home="$work/home"
save_project "$home" $exec_line
has_project "$home/.local/share/mvq40-setup"
[[ $(ls -A "$stage/usr/bin" | tr '\n' ' ') == "mvq40-cli mvq40-setup " ]] || fail "files beside the installed executable: $(ls -A "$stage/usr/bin")"
check "installed program keeps its files in ~/.local/share/mvq40-setup/"

stick="$work/stick"
mkdir -p "$stick"
cp "$stage/usr/bin/mvq40-setup" "$stick/"
printf '[Setup]\r\n' > "$stick/mvq40-setup.INI"
save_project "$work/home2" "$stick/mvq40-setup"
has_project "$stick"
[[ ! -e "$work/home2/.local/share/mvq40-setup" ]] || fail "the portable copy wrote into the home folder"
check "portable copy keeps its files beside it"

# The demo, started by the menu entry's action.
demo_line=$(sed -n '/^\[Desktop Action Demo\]/,/^\[/s/^Exec=//p' "$share/applications/mvq40-setup.desktop")
[[ $demo_line == "mvq40-setup --demo" ]] || fail "the Demo action's Exec is '$demo_line'"
home="$work/home3"
demo="$home/.local/share/mvq40-setup/demo"
mkdir -p "$home"
# Starts the demo in the fresh home; sets app, unit (the unit's process,
# from what the demo says) and wid.
start_demo() { # options...
  env -u XDG_DATA_HOME HOME="$home" PATH="$stage/usr/bin:$PATH" $demo_line "$@" > "$work/demo.out" 2> "$work/demo.err" &
  app=$!
  wid=$(wait_window "$app" 'MVQ40 Setup' 20)
  unit=$(sed -n 's/.*(COM1), process \([0-9]*\);.*/\1/p' "$work/demo.out")
  [[ -n $unit ]] && kill -0 "$unit" || fail "the demo names no running unit: $(cat "$work/demo.out" "$work/demo.err")"
  [[ $(readlink "/proc/$unit/exe") == "$stage/usr/lib/mvq40-setup/zqt52-sim" ]] || fail "the unit is $(readlink "/proc/$unit/exe")"
}
unit_gone() { ! kill -0 "$unit" 2>/dev/null; }
start_demo
grep -q "holds $stage/usr/lib/mvq40-setup/demo/device.DHX$" "$work/demo.out" ||
  fail "the demo's device starts otherwise: $(cat "$work/demo.out")"
focus "$wid"
key alt+r
answer_box "$app" "$wid" 20
# A second demo is refused while this one runs, and says why.
rc=0
env -u XDG_DATA_HOME HOME="$home" PATH="$stage/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen timeout 20 $demo_line \
  > /dev/null 2> "$work/second.err" < /dev/null & second=$!
# Its box waits for an OK; the message is on the standard error already.
wait_until 20 "the second demo's message" grep -q 'The demo runs already.' "$work/second.err"
kill "$second"; wait "$second" || true
focus "$wid"
key alt+x
wait_exit "$app" 10
app=
wait_until 10 "the unit to end with the program" unit_gone
unit=
tr -d '\r' < "$demo/mvq40-setup.INI" | grep -qx 'CommPort=COM1' || fail "demo INI: $(cat -A "$demo/mvq40-setup.INI")"
[[ $(tr -d '\r' < "$demo/device/memory.DHX") == $(tr -d '\r' < "$source/data/demo/device.DHX") ]] ||
  fail "the device's memory was not kept: $(ls -A "$demo/device")"
[[ $(ls -A "$home/.local/share/mvq40-setup") == demo ]] || fail "the demo wrote beside its folder: $(ls -A "$home/.local/share/mvq40-setup")"
check "the demo from the menu entry reads from its unit in its own folder"

# Killed, the program takes its unit along.
start_demo
kill -KILL "$app"
wait "$app" 2>/dev/null || true
app=
wait_until 10 "the unit to end with the killed program" unit_gone
unit=
check "the demo's unit ends with the killed program"

# A unit option it does not know: the demo does not start and says why.
rc=0
env -u XDG_DATA_HOME HOME="$home" PATH="$stage/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen timeout 20 $demo_line \
  --no-such-switch > /dev/null 2> "$work/bad.err" < /dev/null & bad=$!
wait_until 20 "the message on the unit's option" grep -q 'no-such-switch' "$work/bad.err"
grep -q 'unit does not start' "$work/bad.err" || fail "bad option told as: $(cat "$work/bad.err")"
kill "$bad"; wait "$bad" || true
check "a wrong unit option is told"

echo "$passed passed, 0 failed"
