#!/usr/bin/env bash
# Builds the programs (orvantis, orva, orvautil) and the installation data
# (not the test suite), makes the demo data directory demo/ (a few hundred
# demo clients) when it is missing, and starts the contact manager there.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(orvantis orva orvautil orv_install_data)
cmake --build build -j"$(nproc)" --target "${targets[@]}" | grep -v -e "^\[" -e "^ninja: no work to do" || true
if [ ! -f demo/ORVAFILE.DAT ]; then
  ./build/apps/orvautil setup demo --demo 300
fi
cd demo
exec ../build/apps/orvantis
