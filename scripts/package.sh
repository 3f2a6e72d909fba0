#!/usr/bin/env bash
# Installs what building the package needs, builds the program in
# build-package/ and makes its Debian package there:
#   build-package/mvq40-setup_<version>_<architecture>.deb
# Install it with: sudo apt install ./build-package/mvq40-setup_*.deb
# The program is built with Debian's hardening flags (PIE, stack protector,
# fortified functions, relro, bindnow) as dpkg-buildflags gives them: the
# package preset takes CPPFLAGS, CFLAGS, CXXFLAGS and LDFLAGS from here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
cmake --workflow --preset package
ls build-package/mvq40-setup_*.deb
