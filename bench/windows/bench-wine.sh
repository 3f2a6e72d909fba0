#!/usr/bin/env bash
# The Windows transport measured under Wine: mvq40-cli.exe's read and
# write (with verify) against zqt52-sim on a pseudo-terminal mapped as
# COM1, each against the floor of the protocol (its pauses and reply
# waits, as bench_cli counts them: 925 ms for a read, 2675 ms for a write
# with its as-found read and its verify). Two figures a case: the
# transfer, from the open of the port to its close in the command's trace
# (what the transport and the link cost), and the whole process under
# Wine (its start-up included), each as a median of the runs.
#   bench/windows/bench-wine.sh BUILD-WINDOWS-DIR ZQT52-SIM [RUNS]
# Prints "BENCH wine <case> key=value ..." and "GOAL ..." lines in the
# format of scripts/bench.sh.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
sim=$2
runs=${3:-5}
version=$(sed -n 's/^project(MVQ40Setup VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
portable=$build/mvq40-setup-$version-windows

work=$(mktemp -d)
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
"$sim" --load="$here/../../data/demo/device.DHX" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  [[ -s $work/sim.out ]] && break
  sleep 0.1
done
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$(head -1 "$work/sim.out")" /f >/dev/null 2>&1
wineserver -w
cp -r "$portable" "$work/copy"
cp "$here/../../data/demo/device.DHX" "$work/device.DHX"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
status=0
for case in read write-verify; do
  floor=925
  [[ $case == write-verify ]] && floor=2675
  : >"$work/transfer" && : >"$work/wall"
  for i in $(seq 0 "$runs"); do
    trace=$work/trace-$case-$i.txt
    arguments=(--port COM1 --trace "$(winpath "$trace")")
    if [[ $case == read ]]; then arguments+=(read); else arguments+=(write "$(winpath "$work/device.DHX")"); fi
    start=$(date +%s%N)
    timeout 60 wine "$work/copy/mvq40-cli.exe" "${arguments[@]}" >/dev/null 2>&1 || { echo "NOTE wine $case run $i failed"; continue; }
    end=$(date +%s%N)
    [[ $i -eq 0 ]] && continue # the first run warms Wine up
    # From the first open to the last close: a write opens the port for
    # its as-found read and again for the write and its verify.
    awk '/ ! open / && !open {open=$1} / ! port closed/{closed=$1} END {print closed - open}' "$trace" >>"$work/transfer"
    echo "$(((end - start) / 1000000))" >>"$work/wall"
  done
  transfer=$(median <"$work/transfer")
  wall=$(median <"$work/wall")
  ratio=$(awk -v t="$transfer" -v f="$floor" 'BEGIN {printf "%.4f", t / f}')
  wall_ratio=$(awk -v t="$wall" -v f="$floor" 'BEGIN {printf "%.4f", t / f}')
  echo "BENCH wine $case runs=$(wc -l <"$work/wall") transfer_ms=$transfer wall_ms=$wall floor_ms=$floor process/floor=$wall_ratio"
  verdict=met
  # No run that finished is no figure, and no goal met.
  if [[ ! -s $work/transfer ]]; then
    verdict="MISSED (no run finished)"
    status=2
  fi
  awk -v r="$ratio" 'BEGIN {exit !(r <= 1.03)}' || { verdict=MISSED; status=2; }
  echo "GOAL wine $case transfer/floor $ratio <= 1.03 $verdict"
done
exit $status
