#!/usr/bin/env bash
# Installs the Debian packages that are missing for what is asked, through
# apt-get as root or through sudo:
#   scripts/install-deps.sh             building and running the program
#   scripts/install-deps.sh --package   ... and building its Debian package
#   scripts/install-deps.sh --test      ... and running the tests
#   scripts/install-deps.sh --fuzz      ... the tests and the fuzz harnesses
set -euo pipefail

# Building and running the program (and the demo's simulated unit).
build=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libxcb1-dev
  fonts-liberation fonts-dejavu-core
)
# Building the Debian package: its dependencies are read off the binaries.
package=(dpkg-dev file)
# The tests: a real X server and its tools, screenshots and PDF pages, HEX
# files checked by another reader, serial peers, the installed files
# checked by their own validators (the manual pages read by man), the
# package built, read and checked by lintian, the time zones the
# printout's dates are tested in, the sources' format checked, the
# accessibility tree read through a session bus of its own, the window
# under a platform theme's palettes.
test=(
  xvfb xauth xdotool x11-utils imagemagick poppler-utils
  dbus-daemon at-spi2-core python3-pyatspi qt6-gtk-platformtheme
  srecord socat
  desktop-file-utils appstream librsvg2-bin groff-base man-db
  tzdata
  clang-format
  "${package[@]}" lintian
)
fuzz=(clang libclang-rt-14-dev)

packages=("${build[@]}")
for option in "$@"; do
  case "$option" in
    --package) packages+=("${package[@]}") ;;
    --test) packages+=("${test[@]}") ;;
    --fuzz) packages+=("${test[@]}" "${fuzz[@]}") ;;
    *) echo "install-deps.sh: unknown option $option (--package, --test, --fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
