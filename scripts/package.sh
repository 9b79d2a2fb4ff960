#!/usr/bin/env bash
# Builds Tessivo's Debian package, build-deb/tessivo_<version>_amd64.deb,
# from a build of its own: the prefix /usr, Debian's compiler and linker
# flags (hardening included), no tests. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests >/dev/null

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTESSIVO_TESTS=OFF >/dev/null
cmake --build build-deb --parallel 2 >/dev/null
rm -f build-deb/tessivo_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
ls "$PWD"/build-deb/tessivo_*_amd64.deb
