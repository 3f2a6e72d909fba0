#!/usr/bin/env bash
# Writes bench/RESULTS.md from the lines of a run of scripts/bench.sh
# (build/bench/results.txt): the prose of bench/RESULTS.prose.md, then every
# goal run by run and every figure, each run with the commit it was
# measured on. No figure is typed by hand.
#   scripts/bench-results.sh RESULTS.TXT > bench/RESULTS.md
set -euo pipefail
cd "$(dirname "$0")/.."
results="$1"

cat bench/RESULTS.prose.md
echo
echo "## Figures"
echo
awk '
  /^RUN / {
    run = $2; runs = run
    for (i = 3; i <= NF; ++i) { split($i, kv, "="); info[run, kv[1]] = kv[2] }
    next
  }
  /^RUNEND / { split($3, kv, "="); info[$2, "seconds"] = kv[2]; next }
  /^BENCH machine / { machine[run] = $0; next }
  /^(BENCH|NOTE|FAILED) / { lines[run] = lines[run] $0 "\n"; next }
  /^GOAL / {
    key = $2 " | " $3 " | " $4 " | " $6 " " $7
    if (!(key in seen)) { seen[key] = 1; order[++goals] = key }
    value[key, run] = $5 ($8 == "met" ? "" : " **MISSED**")
    if ($8 != "met") missed[run] = missed[run] + 1
    lines[run] = lines[run] $0 "\n"
  }
  END {
    if (runs == 0) { print "No run found."; exit 1 }
    printf "%d run%s of `scripts/bench.sh` in a row, ", runs, (runs > 1 ? "s" : "")
    printf "the first started %s UTC on commit `%s`%s.\n\n", info[1, "started"], info[1, "commit"],
           info[1, "changes"] == "yes" ? " (with changes not yet committed)" : ""
    clean = 0
    for (r = 1; r <= runs; ++r) if (missed[r] == 0) ++clean
    if (clean == runs)
      printf "Every goal was met in each of the %d runs.\n\n", runs
    else
      printf "Every goal was met in %d of the %d runs; the goals missed are marked.\n\n", clean, runs
    printf "| bench | case | goal | limit |"
    for (r = 1; r <= runs; ++r) printf " run %d |", r
    printf "\n|---|---|---|---|"
    for (r = 1; r <= runs; ++r) printf "---|"
    printf "\n"
    for (g = 1; g <= goals; ++g) {
      printf "| %s |", order[g]
      for (r = 1; r <= runs; ++r) printf " %s |", ((order[g], r) in value) ? value[order[g], r] : "–"
      printf "\n"
    }
    printf "\n### Every figure, run by run\n"
    for (r = 1; r <= runs; ++r) {
      printf "\n#### Run %d: commit `%s`%s, started %s UTC, %s s\n\n", r, info[r, "commit"],
             info[r, "changes"] == "yes" ? " (with changes not yet committed)" : "", info[r, "started"],
             info[r, "seconds"]
      printf "```\n%s%s```\n", machine[r] == "" ? "" : machine[r] "\n", lines[r]
    }
  }
' "$results"
