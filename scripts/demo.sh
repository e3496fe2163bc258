#!/usr/bin/env bash
# Builds everything, makes the demo data directory demo/ (a few hundred demo
# clients) when it is missing, and starts the contact manager there.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ ! -f demo/ORVAFILE.DAT ]; then
  ./build/apps/orvautil setup demo --demo 300
fi
cd demo
exec ../build/apps/orvantis
