#!/usr/bin/env bash
# Builds everything and runs every test. Prints the build only when it fails,
# then one line per test that did not pass (with its whole output when it
# failed) and the totals. The full log of the last run stays in
# build/Testing/Temporary/LastTest.log. The tests that need PostgreSQL share
# one throw-away server for the run, and skip themselves where none can be
# made. What the build and the tests need is installed first when missing
# (scripts/install-deps.sh all).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh all
jobs="${ORV_JOBS:-$(nproc)}"  # ORV_JOBS: fewer on a shared machine
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_TESTS=ON >/dev/null
if ! cmake --build build -j"$jobs" >build/build-output.txt 2>&1; then
  cat build/build-output.txt
  echo "build failed"
  exit 1
fi
echo "built; running the tests"
set +e
ctest --test-dir build --output-on-failure -j"$jobs" >build/test-output.txt 2>&1
rc=$?
set -e
awk '
  /^ *Start +[0-9]+: / { next }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { failing = ($0 ~ /\*\*\*/); if (failing) print; next }
  /tests passed, .* failed out of/ { tail = 1 }
  tail || failing { print }
' build/test-output.txt
exit $rc
