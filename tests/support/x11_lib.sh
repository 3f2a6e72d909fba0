# Shared by the scripts that drive the real program by keys under
# tests/support/xvfb.sh. Sourced; the script defines `fail MESSAGE`.
# Every wait ends as soon as what it waits for is there; the seconds given
# only bound how long a broken program can keep the test.

key() { xdotool key --clearmodifiers "$@"; }

# The visible windows of a process whose title matches (a regular
# expression, as xdotool takes it).
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name "${2:-MVQ40 Setup}" 2>/dev/null || true; }
count_windows() { windows_of "$1" | wc -l; }

# Waits until the process shows COUNT windows of the program.
wait_count() { # pid, count, seconds
  local n=$(($3 * 20))
  while ((n-- > 0)); do
    [[ $(count_windows "$1") -eq $2 ]] && return 0
    kill -0 "$1" 2>/dev/null || fail "program $1 ended early"
    sleep 0.05
  done
  fail "expected $2 window(s) of program $1, have $(count_windows "$1")"
}

# Waits for a window of the process whose title matches; prints it.
wait_window() { # pid, title pattern, seconds
  local n=$(($3 * 20)) w
  while ((n-- > 0)); do
    w=$(windows_of "$1" "$2" | head -n 1)
    [[ -n $w ]] && {
      echo "$w"
      return 0
    }
    kill -0 "$1" 2>/dev/null || fail "program $1 ended early"
    sleep 0.05
  done
  fail "no window '$2' of program $1"
}

# Gives the window the keyboard focus; returns once the server has given
# it, so the keys that follow reach that window.
focus() { xdotool windowfocus --sync "$1"; }

# A message box opens over the program's window MAIN; Return closes it
# once the box holds the focus. Returns when the box is gone (or the
# program, when closing was what the box waited for).
answer_box() { # pid, main window, seconds
  wait_count "$1" 2 "$3"
  local box
  box=$(windows_of "$1" | grep -vx "$2" | head -n 1)
  [[ -n $box ]] || fail "no message box of program $1"
  focus "$box"
  key Return
  box_gone() { ! kill -0 "$1" 2>/dev/null || [[ $(count_windows "$1") -eq 1 ]]; }
  wait_until 10 "the box of program $1 to close" box_gone "$1"
}

# Waits for the process to end; fails unless it ended with STATUS.
wait_exit() { # pid, seconds, status (default 0)
  local n=$(($2 * 20)) rc=0
  while ((n-- > 0)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$1" 2>/dev/null && fail "program $1 did not end"
  wait "$1" || rc=$?
  [[ $rc -eq ${3:-0} ]] || fail "program $1 ended with status $rc, expected ${3:-0}"
}

# Waits until a command succeeds.
wait_until() { # seconds, what (for the message), command...
  local n=$(($1 * 20)) what=$2
  shift 2
  while ((n-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  fail "waited in vain for $what"
}
