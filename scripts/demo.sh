#!/usr/bin/env bash
# Installs what the programs need (scripts/install-deps.sh programs),
# builds the programs (orvantis, orva, orvautil) and the installation data
# (not the test suite), makes the demo data directory demo/ (a few hundred
# demo clients) when it is missing, and starts the contact manager there.
# A failed build stops here with the compiler's message.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh programs
if [ ! -f build/build.ninja ]; then
  tests=OFF
  # A build folder for the tests too when their libraries are there.
  dpkg -s libgtest-dev >/dev/null 2>&1 && tests=ON
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_TESTS=$tests >/dev/null
fi
targets=(orvantis orva orvautil orv_install_data)
if ! cmake --build build -j"$(nproc)" --target "${targets[@]}" >build/demo-build-output.txt 2>&1; then
  cat build/demo-build-output.txt
  echo "build failed"
  exit 1
fi
if [ ! -f demo/ORVAFILE.DAT ]; then
  ./build/apps/orvautil setup demo --demo 300
fi
cd demo
exec ../build/apps/orvantis
