#!/usr/bin/env bash
# The real program under a real X server, driven by keys: where it keeps
# its INI file and projects, and what it does with the INI file at close.
# Usage: e2e_files.sh CASE PROGRAM   (run under tests/support/xvfb.sh; exit code 77: skipped)
#   per-user     no INI file beside the program: a fresh HOME gets the files
#                in ~/.local/share/mvq40-setup/, nothing lands beside the
#                program or in the current folder
#   xdg          the same with XDG_DATA_HOME set
#   portable     an INI file beside the program, started from another folder
#                that holds projects of its own: the program keeps to its own
#                folder
#   portable-not-utf8  the same in a folder whose name is not UTF-8
#   no-folder    the system cannot tell where the program is (/proc hidden):
#                the program says so and ends, writing nothing
#   cannot-make  the per-user folder cannot be made: said, and the program
#                ends, writing nothing
#   two-copies   two copies on one folder while the user edits the INI file:
#                each close sets its two keys and keeps everything else
set -euo pipefail
case_name=$1
program=$(readlink -f "$2")
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($case_name): $*" >&2
  # What the programs said on standard error, for the log.
  for f in "$work"/stderr*; do [[ -s $f ]] && { echo "--- ${f##*/}:"; cat "$f"; } >&2; done
  exit 1
}

# A project file with the description "Plant A".
project() {
  printf '%s\r\n' :020000040000FA :1000000016000100E600E8030500000000003200D1 \
    :10001000000000000000000040006400F401C8007F :0800200040006400F401C80077 :02003E000000C0 \
    :0200A00020003E :0800C0005007616C746E4120D1 :00000001FF > "$1"
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/x11_lib.sh"
start() { # folder to start in, program, then env assignments
  local in=$1 prog=$2
  shift 2
  (cd "$in" && exec env "$@" "$prog" 2> "$work/stderr.$BASHPID") &
  pids+=($!)
  started=$!
}
exit_by_keys() { focus "$1"; key alt+x; }
only() { # folder, expected names (sorted, one line)
  local have
  have=$(ls -A "$1" | sort | tr '\n' ' ')
  [[ "$have" == "$2" ]] || fail "$1 holds '$have', expected '$2'"
}
title() { xdotool getwindowname "$1"; }

mkdir -p "$work/home" "$work/elsewhere" "$work/bin"
cp "$program" "$work/bin/mvq40-setup"

case $case_name in
per-user)
  start "$work/elsewhere" "$work/bin/mvq40-setup" -u XDG_DATA_HOME HOME="$work/home"
  app=$started
  win=$(wait_window $app 'MVQ40 Setup' 20)
  data="$work/home/.local/share/mvq40-setup"
  [[ -d "$data" ]] || fail "no per-user folder at start-up"
  [[ $(stat -c %a "$data") == 700 ]] || fail "per-user folder has mode $(stat -c %a "$data")"
  # No projects yet: type a description and save the first project.
  focus "$win"
  key alt+d
  xdotool type --delay 20 'First project'
  key alt+s
  answer_box $app "$win" 20
  exit_by_keys "$win"
  wait_exit $app 10 0
  only "$data" "0001.DHX mvq40-setup.INI "
  grep -q $'^Description=First project\r$' "$data/mvq40-setup.INI" || fail "INI: $(cat -A "$data/mvq40-setup.INI")"
  only "$work/bin" "mvq40-setup "
  only "$work/elsewhere" ""
  # The next start finds it again.
  start "$work/elsewhere" "$work/bin/mvq40-setup" -u XDG_DATA_HOME HOME="$work/home"
  app=$started
  win=$(wait_window $app '^0001.DHX - MVQ40 Setup - 1.20$' 20)
  exit_by_keys "$win"
  wait_exit $app 10 0
  ;;
xdg)
  start "$work/elsewhere" "$work/bin/mvq40-setup" HOME="$work/home" XDG_DATA_HOME="$work/xdg"
  app=$started
  win=$(wait_window $app 'MVQ40 Setup' 20)
  exit_by_keys "$win"
  wait_exit $app 10 0
  only "$work/xdg/mvq40-setup" "mvq40-setup.INI "
  only "$work/home" ""
  only "$work/bin" "mvq40-setup "
  ;;
portable | portable-not-utf8)
  own="$work/stick"
  [[ $case_name == portable-not-utf8 ]] && own="$work/caf"$'\xe9'
  mkdir "$own"
  cp "$program" "$own/mvq40-setup"
  printf '[Setup]\r\nCommPort=COM3\r\nDescription=Plant A\r\nDebug=1\r\n' > "$own/mvq40-setup.INI"
  project "$own/0001.DHX"
  # The folder it is started from holds a project of its own.
  project "$work/elsewhere/0007.DHX"
  start "$work/elsewhere" "$own/mvq40-setup" HOME="$work/home"
  app=$started
  win=$(wait_window $app '^0001.DHX - MVQ40 Setup - 1.20$' 20)
  exit_by_keys "$win"
  wait_exit $app 10 0
  [[ "$(cat "$own/mvq40-setup.INI")" == $'[Setup]\r\nCommPort=COM3\r\nDescription=Plant A\r\nDebug=1\r' ]] ||
    fail "INI: $(cat -A "$own/mvq40-setup.INI")"
  only "$own" "0001.DHX mvq40-setup mvq40-setup.INI "
  only "$work/elsewhere" "0007.DHX "
  only "$work/home" ""
  ;;
no-folder)
  # A mount namespace in which /proc is an empty folder.
  unshare -m true 2>/dev/null || { echo "SKIP: no mount namespace here (needs root)"; exit 77; }
  (cd "$work/elsewhere" &&
    exec env HOME="$work/home" unshare -m --propagation private sh -c \
      'mount -t tmpfs none /proc && exec "$0"' "$work/bin/mvq40-setup" 2> "$work/stderr") &
  app=$!
  pids+=($app)
  # The box comes up without a main window; Return closes it.
  box_shown() { [[ -n "$(xdotool search --onlyvisible --name '^MVQ40 Setup$' 2>/dev/null)" ]]; }
  wait_until 20 "the message box ($(cat "$work/stderr"))" box_shown
  focus "$(xdotool search --onlyvisible --name '^MVQ40 Setup$' | head -n 1)"
  key Return
  wait_exit $app 10 1
  grep -q 'Unable to find the program folder' "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
  only "$work/home" ""
  only "$work/elsewhere" ""
  only "$work/bin" "mvq40-setup "
  ;;
cannot-make)
  # A file where the per-user folder's parent should be.
  printf 'not a folder' > "$work/home/.local"
  start "$work/elsewhere" "$work/bin/mvq40-setup" -u XDG_DATA_HOME HOME="$work/home"
  app=$started
  box=$(wait_window $app '^MVQ40 Setup$' 20)
  focus "$box"
  key Return
  wait_exit $app 10 1
  grep -q "Unable to create $work/home/.local/share/mvq40-setup/" "$work/stderr.$app" ||
    fail "stderr: $(cat "$work/stderr.$app")"
  only "$work/home" ".local "
  only "$work/elsewhere" ""
  only "$work/bin" "mvq40-setup "
  ;;
two-copies)
  shared="$work/shared"
  mkdir "$shared"
  cp "$program" "$shared/mvq40-setup"
  printf '[Setup]\r\nCommPort=COM3\r\n' > "$shared/mvq40-setup.INI"
  project "$shared/0001.DHX"
  start "$work/elsewhere" "$shared/mvq40-setup" HOME="$work/home"
  a=$started
  win_a=$(wait_window $a 'MVQ40 Setup' 20)
  start "$work/elsewhere" "$shared/mvq40-setup" HOME="$work/home"
  b=$started
  win_b=$(wait_window $b 'MVQ40 Setup' 20)
  # The user edits the file while both run; the editor puts a new file in
  # place of the old one.
  printf '[Setup]\r\nCommPort=COM3\r\nDebug=1\r\n\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n' > "$shared/edit.tmp"
  mv "$shared/edit.tmp" "$shared/mvq40-setup.INI"
  # Copy B goes on to the next port.
  focus "$win_b"
  key alt+o Down
  exit_by_keys "$win_a"
  wait_exit $a 10 0
  expected_a=$'[Setup]\r\nCommPort=COM3\r\nDebug=1\r\nDescription=Plant A\r\n\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r'
  [[ "$(cat "$shared/mvq40-setup.INI")" == "$expected_a" ]] || fail "after copy A: $(cat -A "$shared/mvq40-setup.INI")"
  exit_by_keys "$win_b"
  wait_exit $b 10 0
  expected_b=${expected_a/CommPort=COM3/CommPort=COM4}
  [[ "$(cat "$shared/mvq40-setup.INI")" == "$expected_b" ]] || fail "after copy B: $(cat -A "$shared/mvq40-setup.INI")"
  only "$shared" "0001.DHX mvq40-setup mvq40-setup.INI "
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "1 passed, 0 failed"
