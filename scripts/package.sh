#!/usr/bin/env bash
# Installs what building the package needs, builds the program in
# build-package/ and makes its Debian package there:
#   build-package/mvq40-setup_<version>_<architecture>.deb
# Install it with: sudo apt install ./build-package/mvq40-setup_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
cmake --workflow --preset package
ls build-package/mvq40-setup_*.deb
