#!/usr/bin/env bash
# Builds MVQ40 Setup for 64-bit Windows on Debian 12, by cross-compiling
# with mingw-w64:
#   1. installs what it needs from Debian's archive (through sudo when not
#      run as root);
#   2. builds Qt for Windows once, from the sources of the same Qt version
#      as the host's, into a cache outside the repository
#      ($MVQ_QT_CACHE, /var/cache/mvq40-setup by default), reused while the
#      version and the options stay the same;
#   3. builds the program in build-windows/ and leaves there
#        build-windows/mvq40-setup-<version>-windows/   a portable folder
#        build-windows/mvq40-setup-<version>-windows.zip
#        build-windows/mvq40-setup-<version>-setup.exe  the installer
#
#   scripts/build-windows.sh --qt-only   steps 1 and 2 only
# prints the Windows Qt's folder on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

jobs_qt=${MVQ_QT_JOBS:-$(nproc)}
jobs=${MVQ_JOBS:-$(nproc)}
cache_root=${MVQ_QT_CACHE:-/var/cache/mvq40-setup}
toolchain=$repo/cmake/mingw-w64-x86_64.cmake

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi

# --- 1. Packages -----------------------------------------------------------
scripts/install-deps.sh
needed=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 nsis zip dpkg-dev xz-utils
)
missing=()
for p in "${needed[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- 2. Qt for Windows -----------------------------------------------------
# The Windows Qt must be the host Qt's version: its moc, rcc and uic are
# the host's.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
serial_version=$(dpkg-query -W -f='${source:Version}' qt6-serialport-dev)
qt_upstream=${qt_version%%+*}

qtbase_options=(
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_network=OFF -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  # Debian's source tarball lacks the wintab header.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_testlib=ON
)
# The cache's name holds everything that makes this Qt what it is: the
# versions, the options, the toolchain file and the compiler.
options_hash=$({
  echo "$qt_version $serial_version"
  printf '%s\n' "${qtbase_options[@]}"
  cat "$toolchain"
  x86_64-w64-mingw32-g++-posix --version | head -1
} | sha256sum | cut -c1-12)
qt_dir=$cache_root/qt-windows-$qt_upstream-$options_hash

build_qt() {
  "${sudo[@]}" mkdir -p "$cache_root"
  if [[ -n ${sudo[*]} ]]; then
    "${sudo[@]}" chown "$(id -u):$(id -g)" "$cache_root"
  fi
  # Everything is built in a folder of its own and only renamed into place
  # at the end: a build that is stopped or fails leaves no cache behind
  # that a later run would take for whole.
  local work
  work=$(mktemp -d "$cache_root/.build-XXXXXX")
  # apt fetches the sources as its own user.
  chmod 755 "$work"
  trap 'rm -rf "$work"' EXIT
  local prefix=$work/qt

  # Sources through an apt configuration of this build's own, with a
  # deb-src entry for each archive the machine's own sources name for its
  # Debian release; the machine's own package lists stay as they are.
  local apt=$work/apt
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -e $f ]] || continue
    # deb822 stanzas: those of type deb for this release become deb-src.
    awk -v rel="$codename" '
      function flush() {
        if (stanza != "" && isdeb && hasrel) printf "%s\n", stanza
        stanza = ""; isdeb = 0; hasrel = 0
      }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { isdeb = ($0 ~ /[[:space:]]deb([[:space:]]|$)/); stanza = stanza "Types: deb-src\n"; next }
      /^Suites:/ { n = split($0, s, /[[:space:]]+/); for (i = 2; i <= n; i++) if (s[i] ~ "^" rel "(-|$)") hasrel = 1 }
      /^Enabled:[[:space:]]*no/ { isdeb = 0 }
      { stanza = stanza $0 "\n" }
      END { flush() }' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -e $f ]] || continue
    awk -v rel="$codename" '$1 == "deb" && $0 ~ "[[:space:]]" rel "([-[:space:]]|$)" { $1 = "deb-src"; print }' "$f" \
      >"$apt/sources.list.d/$(basename "$f").list"
  done
  local aptopts=(
    -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root
    -qq
  )
  echo "== Qt $qt_version sources for Windows"
  apt-get "${aptopts[@]}" update
  (cd "$work" && apt-get "${aptopts[@]}" source "qt6-base=$qt_version" "qt6-serialport=$serial_version") >/dev/null
  local qtbase_src qtserial_src
  qtbase_src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  qtserial_src=$(find "$work" -maxdepth 1 -type d -name 'qt6-serialport-*' | head -1)

  echo "== Qt $qt_version for Windows (qtbase, $jobs_qt jobs)"
  cmake -G Ninja -S "$qtbase_src" -B "$work/build-qtbase" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${qtbase_options[@]}" >"$work/qtbase-configure.log" 2>&1 ||
    { tail -40 "$work/qtbase-configure.log"; exit 1; }
  cmake --build "$work/build-qtbase" --parallel "$jobs_qt" >"$work/qtbase-build.log" 2>&1 ||
    { tail -40 "$work/qtbase-build.log"; exit 1; }
  cmake --install "$work/build-qtbase" >/dev/null

  echo "== Qt $qt_version for Windows (qtserialport)"
  cmake -G Ninja -S "$qtserial_src" -B "$work/build-qtserialport" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF >"$work/qtserialport.log" 2>&1 &&
    cmake --build "$work/build-qtserialport" --parallel "$jobs_qt" >>"$work/qtserialport.log" 2>&1 &&
    cmake --install "$work/build-qtserialport" >/dev/null ||
    { tail -40 "$work/qtserialport.log"; exit 1; }

  # A relocatable Qt: its CMake files name their folder relative to
  # themselves, so the finished tree can be renamed into place.
  rm -rf "$qt_dir.old"
  [[ -e $qt_dir ]] && mv "$qt_dir" "$qt_dir.old"
  mv "$prefix" "$qt_dir"
  rm -rf "$qt_dir.old" "$work"
  trap - EXIT
}

if [[ ! -f $qt_dir/lib/cmake/Qt6SerialPort/Qt6SerialPortConfig.cmake ]]; then
  build_qt
fi
if [[ ${1:-} == --qt-only ]]; then
  echo "$qt_dir"
  exit 0
fi

# --- 3. The program, its portable folder, zip and installer ---------------
echo "== MVQ40 Setup for Windows in build-windows/ ($jobs jobs)"
cmake -G Ninja -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt_dir" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DMVQ_TESTS=OFF -DMVQ_BENCH=OFF >/dev/null
cmake --build build-windows --parallel "$jobs" --target installer
version=$(sed -n 's/^project(MVQ40Setup VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
ls -d "build-windows/mvq40-setup-$version-windows" "build-windows/mvq40-setup-$version-windows.zip" \
  "build-windows/mvq40-setup-$version-setup.exe"
