#!/usr/bin/env bash
# Runs a command under an X server of its own: Xvfb picks a free display
# number itself (-displayfd), so tests started in parallel never race for
# one or share one, and the command starts only once the server answers.
# The display is closed to other clients by a cookie of its own.
# Usage: xvfb.sh COMMAND [ARG ...]     (exit status: the command's)
set -euo pipefail
dir=$(mktemp -d)
xvfb=
cleanup() {
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# A cookie for any address and display number (family ffff, no number),
# as the number is known only once the server runs.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
name=$(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n')
echo "ffff 0000  0000  0012 $name 0010 $cookie" | xauth -f "$dir/auth" nmerge - 2>/dev/null

# Starts the server and waits until it accepts this command's clients. The
# server writes its display number once it takes connections; if it dies
# first, the read ends on end of file.
start_server() {
  rm -f "$dir/display"
  mkfifo "$dir/display"
  # -noreset: a server resets when its last client leaves, and a client
  # that connects during the reset (the program starting while a probe or
  # a window search has just left) is refused.
  Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$dir/auth" -screen 0 "${MVQ_XVFB_SCREEN:-1280x1024x24}" \
    3>"$dir/display" >"$dir/log" 2>&1 &
  xvfb=$!
  local number=
  read -r number < "$dir/display" || true
  if [[ ! $number =~ ^[0-9]+$ ]]; then
    echo "xvfb.sh: the X server did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  export DISPLAY=":$number" XAUTHORITY="$dir/auth"
  xdpyinfo >/dev/null 2>"$dir/probe"
}
if ! start_server; then
  echo "xvfb.sh: no connection to the X server on $DISPLAY: $(cat "$dir/probe")" >&2
  cat "$dir/log" >&2
  exit 1
fi
status=0
"$@" || status=$?
if ((status != 0)) && [[ -s $dir/log ]]; then
  echo "xvfb.sh: what the X server on $DISPLAY said:" >&2
  cat "$dir/log" >&2
fi
exit "$status"
