#!/usr/bin/env bash
# Builds everything, makes the demo data directory demo/ when it is missing
# and starts the system there.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p demo
if [ ! -f demo/CLIENTS.BTR ]; then
  ./build/apps/orvautil demo demo/CLIENTS.BTR 300
fi
cd demo
../build/apps/orvautil stat CLIENTS.BTR
echo
echo "The first clients in name order:"
../build/apps/orvautil walk CLIENTS.BTR C | head -n 20 | cut -f2
