#!/usr/bin/env bash
# Builds the Debian package of the station with CPack, in build/package (installed prefix /usr):
# only the program, its libraries and the packaged files are built. Prints the .deb's path.
#   scripts/package.sh [extra cmake args...]
# VANTELO_PACKAGE_BUILD names another build directory (the arm64 cross build's).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VANTELO_PACKAGE_BUILD:-build/package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVANTELO_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" >/dev/null
cmake --build "$build" --target vantelo vantelo_package_files
rm -f "$build"/vantelo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vantelo_*.deb)
echo "$PWD/$deb"
