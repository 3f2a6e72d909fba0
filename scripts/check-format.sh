#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted as its
# .clang-format says; lists the files that are not. With --fix formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[[ "${1:-}" == --fix ]] && mode=(-i)
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
  mapfile -t files < <(find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
fi
bad=()
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  if [[ ${mode[0]} == -i ]]; then
    clang-format -i "$f"
  elif ! clang-format "${mode[@]}" "$f" >/dev/null 2>&1; then
    bad+=("$f")
  fi
done
if (( ${#bad[@]} )); then
  echo "not formatted as .clang-format says (scripts/check-format.sh --fix formats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
