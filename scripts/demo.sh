#!/usr/bin/env bash
# Builds the programs (orvantis, orva, orvautil) and the installation data
# (not the test suite), makes the demo data directory demo/ (a few hundred
# demo clients) when it is missing, and starts the contact manager there.
# A build that fails stops here with the compiler's messages and the
# build's exit status: an older program is never started in its place.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(orvantis orva orvautil orv_install_data)
status=0
output=$(cmake --build build -j"$(nproc)" --target "${targets[@]}" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$output" >&2
  echo "demo.sh: the build failed (status $status); nothing was started" >&2
  exit "$status"
fi
# Of a build that worked, only what the compiler had to say (warnings).
printf '%s\n' "$output" | grep -v -e "^\[" -e "^ninja: no work to do" || true
if [ ! -f demo/ORVAFILE.DAT ]; then
  ./build/apps/orvautil setup demo --demo 300
fi
cd demo
exec ../build/apps/orvantis
