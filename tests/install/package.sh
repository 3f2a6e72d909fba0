#!/usr/bin/env bash
# The Debian package of the build tree (cpack): its files are those of the
# install (tests/install/files.txt), its dependencies are worked out from
# the binary and are packages of this system, the program is stripped, it
# has no maintainer scripts, its changelog's latest entry is this version's,
# and lintian --pedantic finds no error and no warning in it.
# Usage: package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
check() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*" >&2; echo "$passed passed, 1 failed"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$work/out/mvq40-setup_${version}_${arch}.deb"
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$work/out")"
check "package $(basename "$deb") built"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort > "$work/files"
diff <(sort "$source/tests/install/files.txt") "$work/files" >&2 || fail "packaged files differ from tests/install/files.txt"
check "packaged files"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == mvq40-setup && $(field Version) == "$version" && $(field Architecture) == "$arch" ]] ||
  fail "control: $(dpkg-deb -f "$deb")"
[[ $(field Section) == electronics && -n $(field Maintainer) && -n $(field Description) ]] || fail "control: $(dpkg-deb -f "$deb")"
depends=$(field Depends)
names=$(tr ',' '\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//' | sort)
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 \
  fonts-dejavu-core fonts-liberation; do
  grep -qx "$needed" <<< "$names" || fail "Depends lacks $needed: $depends"
done
for name in $names; do
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" ||
    fail "dependency $name is not a package of this system"
done
check "dependencies: $depends"

dpkg-deb -x "$deb" "$work/root"
# The program and the demo's unit beside it.
for binary in usr/bin/mvq40-setup usr/lib/mvq40-setup/zqt52-sim; do
  file "$work/root/$binary" | grep -q ', stripped' || fail "not stripped: $(file "$work/root/$binary")"
  if ldd "$work/root/$binary" | grep -q 'not found'; then
    fail "libraries not found: $(ldd "$work/root/$binary")"
  fi
done
check "program and demo unit stripped, their libraries found"

# No postinst or postrm: nothing to run at install or remove, and no record
# of the package (state rc) is left after a remove.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | sort | tr '\n' ' ')
[[ $control == "control md5sums " ]] || fail "control archive holds: $control"
check "no maintainer scripts"

zcat "$work/root/usr/share/doc/mvq40-setup/changelog.gz" > "$work/changelog"
entry() { dpkg-parsechangelog -l "$work/changelog" -S "$1"; }
[[ $(entry Source) == mvq40-setup && $(entry Version) == "$version" ]] ||
  fail "changelog's latest entry is $(entry Source) $(entry Version), not mvq40-setup $version"
[[ $(entry Maintainer) == "$(field Maintainer)" ]] || fail "changelog signed by $(entry Maintainer), maintainer is $(field Maintainer)"
check "changelog entry of $version"

command -v lintian > /dev/null || fail "no lintian (scripts/install-deps.sh --test installs it)"
lintian --pedantic --fail-on none "$deb" > "$work/lintian" 2> "$work/lintian.err" ||
  fail "lintian did not run: $(cat "$work/lintian.err")"
cat "$work/lintian"
if grep -qE '^[EW]: ' "$work/lintian"; then
  fail "lintian reports errors or warnings (above)"
fi
check "lintian: no errors, no warnings"

echo "$passed passed, 0 failed"
