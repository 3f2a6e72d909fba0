#!/usr/bin/env bash
# Builds the default preset and runs every benchmark (build/bench/bench_*),
# or only those named: scripts/bench.sh [handlers|print|startup|transfer ...]
# Each prints lines "BENCH <bench> <case> key=value ..." and, for every
# ratio with a goal, "GOAL <bench> <case> <ratio> <value> <= <limit> met|MISSED".
# At the end the goals are listed once more. The raw lines are also kept in
# build/bench/results.txt.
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
{
  echo "BENCH machine cores=$(nproc) model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs | tr ' ' '_')"
} | tee "$out"

failed=0
for b in "${benches[@]}"; do
  echo "== $(basename "$b")"
  start=$(date +%s%N)
  if ! "$b" 2>"$b.stderr" | tee -a "$out"; then
    echo "FAILED $(basename "$b") (stderr in $b.stderr)" | tee -a "$out"
    tail -n 20 "$b.stderr" >&2
    failed=1
  fi
  awk -v ns=$(( $(date +%s%N) - start )) 'BEGIN { printf "   %.1f s\n", ns / 1e9 }'
done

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
