#!/usr/bin/env bash
# Checks that the includes of src/ point one way: from a folder to its own
# layer's folders or to a lower layer's, never up, and that no folders
# include each other in a cycle. The layers are listed in src/LAYERS
# (lowest first); a folder takes the layer of the longest entry it lies in.
# Prints each include that breaks the rule and each cycle, and each use of
# QFile::encodeName or decodeName (paths keep their bytes); exit 1 then.
set -euo pipefail
cd "$(dirname "$0")/.."
table=${MVQ_LAYERS:-src/LAYERS}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' | sort)
else
  mapfile -t files < <(find src -name '*.cpp' -o -name '*.h' | sort)
fi
# One rule for paths: every byte of a file name kept (io/FilePaths.h,
# PathToBytes and PathFromBytes). QFile::encodeName and decodeName lose the
# bytes that are not UTF-8, so a path through them names another file.
codec=0
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  if grep -n 'QFile::\(en\|de\)codeName' "$f" >/dev/null; then
    grep -n 'QFile::\(en\|de\)codeName' "$f" | sed "s|^|$f:|; s|\$| (paths go through PathToBytes / PathFromBytes of io/FilePaths.h)|"
    codec=1
  fi
done
# One line per include of a project header: file, folder, included folder.
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  from=$(dirname "${f#src/}")
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/\)[^"/]*".*/\1/p' "$f" |
    while read -r to; do printf '%s %s %s\n' "$f" "$from" "${to%/}"; done
done | awk -v table="$table" '
  BEGIN {
    n = 0
    while ((getline line < table) > 0) {
      sub(/#.*/, "", line)
      if (split(line, w) < 2) continue
      rank[w[1]] = w[2]
    }
  }
  function layer(folder,   p, best, bestlen) {
    best = ""; bestlen = -1
    for (p in rank)
      if ((folder == p || index(folder, p "/") == 1) && length(p) > bestlen) { best = p; bestlen = length(p) }
    return best
  }
  function top(folder) { sub(/\/.*/, "", folder); return folder }
  {
    file = $1; from = $2; to = $3
    if (from == to) next
    lf = layer(from); lt = layer(to)
    if (lf == "") { printf "%s: folder %s is in no layer of %s\n", file, from, table; bad = 1; next }
    if (lt == "") { printf "%s: includes %s/, which is in no layer of %s\n", file, to, table; bad = 1; next }
    if ((file, to) in seen) next
    seen[file, to]
    if (rank[lt] > rank[lf] || (rank[lt] == rank[lf] && top(from) != top(to))) {
      printf "%s: includes %s/ (layer %s of %s) from %s/ (layer %s of %s)\n", file, to, rank[lt], lt, from, rank[lf], lf
      bad = 1
    }
    if (!((from, to) in edge)) { edge[from, to] = file; out[from] = out[from] " " to; nodes[from]; nodes[to] }
  }
  # A cycle: a path back to a folder already on the way (depth first).
  function visit(v,   k, m, i, w) {
    state[v] = 1; path[++depth] = v
    m = split(out[v], next_, " ")
    for (i = 1; i <= m; i++) {
      w = next_[i]
      if (state[w] == 1) {
        for (k = depth; k >= 1 && path[k] != w; k--) ;
        cycle = ""
        for (; k <= depth; k++) cycle = cycle path[k] " -> "
        printf "cycle: %s%s (%s)\n", cycle, w, edge[v, w]
        bad = 1
      } else if (state[w] == 0) visit(w)
      m = split(out[v], next_, " ")
    }
    depth--; state[v] = 2
  }
  END {
    for (v in nodes) if (!(v in state)) state[v] = 0
    for (v in nodes) if (state[v] == 0) visit(v)
    exit bad
  }'
exit "$codec"
