#!/usr/bin/env bash
# Builds the default preset and runs every benchmark (build/bench/bench_*),
# or only those named: scripts/bench.sh [--runs N] [handlers|print|startup|transfer|cli|data ...]
# Each prints lines "BENCH <bench> <case> key=value ..." and, for every
# ratio with a goal, "GOAL <bench> <case> <ratio> <value> <= <limit> met|MISSED".
# With --runs N the whole set runs N times in a row. At the end the goals
# are listed once more. The raw lines are also kept in
# build/bench/results.txt, each run after a line "RUN <n> commit=..."; a run
# of every benchmark writes bench/RESULTS.md from them
# (scripts/bench-results.sh).
# Exit status: 0 all goals met, 1 a benchmark failed, 2 a goal was missed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

runs=1
if [[ "${1:-}" == "--runs" ]]; then
  runs="${2:?--runs needs a number}"
  shift 2
fi
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs needs a positive number, not $runs" >&2; exit 1; }
all=yes
[[ $# -gt 0 ]] && all=no

benches=()
if [[ $# -gt 0 ]]; then
  for name in "$@"; do
    benches+=("build/bench/bench_${name#bench_}")
  done
else
  for b in build/bench/bench_*; do
    [[ -x "$b" && -f "$b" ]] && benches+=("$b")
  done
fi

out=build/bench/results.txt
: >"$out"
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
changes=no
git diff --quiet HEAD -- 2>/dev/null || changes=yes

failed=0
for ((run = 1; run <= runs; ++run)); do
  run_start=$(date +%s%N)
  echo "RUN $run commit=$commit changes=$changes started=$(date -u +%Y-%m-%dT%H:%M:%S)" | tee -a "$out"
  echo "BENCH machine cores=$(nproc) model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs | tr ' ' '_')" |
    tee -a "$out"
  for b in "${benches[@]}"; do
    echo "== $(basename "$b")"
    start=$(date +%s%N)
    if ! "$b" 2>"$b.stderr" | tee -a "$out"; then
      echo "FAILED $(basename "$b") (stderr in $b.stderr)" | tee -a "$out"
      tail -n 20 "$b.stderr" >&2
      failed=1
    fi
    awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "   %.1f s\n", ns / 1e9 }'
  done
  awk -v run="$run" -v ns=$(($(date +%s%N) - run_start)) 'BEGIN { printf "RUNEND %d seconds=%.0f\n", run, ns / 1e9 }' |
    tee -a "$out"
done

if [[ $all == yes ]]; then
  scripts/bench-results.sh "$out" >bench/RESULTS.md
  echo "bench/RESULTS.md written from these runs."
fi

echo
echo "Goals:"
grep '^GOAL ' "$out" | awk '{ printf "  %-9s %-28s %-18s %10s %s %-6s %s\n", $2, $3, $4, $5, $6, $7, $8 }
                            END { if (NR == 0) print "  (none in these benchmarks)" }'
if [[ $failed -ne 0 ]]; then
  exit 1
fi
if grep -q '^GOAL .* MISSED$' "$out"; then
  exit 2
fi
