#!/bin/sh
# scripts/demo.sh on a stand-in build tree: a build that fails stops it
# with the compiler's message and a status that is not 0, and the program
# built before is not started; a build that works starts the program.
# Usage: demo_script_test.sh SOURCE_DIR
set -u
SRC=${1:?usage: demo_script_test.sh SOURCE_DIR}
command -v cmake >/dev/null && command -v ninja >/dev/null ||
  { echo "SKIP: cmake and ninja are needed"; exit 0; }
TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
fail() { echo "FAIL: $1"; [ -n "${2:-}" ] && printf '%s\n' "$2"; exit 1; }

mkdir -p "$TREE/scripts" "$TREE/demo"
cp "$SRC/scripts/demo.sh" "$SRC/scripts/install-deps.sh" "$SRC/scripts/packages.txt" "$TREE/scripts/"
# Every package counts as installed: nothing is installed by the test.
ORV_DPKG_QUERY=true
export ORV_DPKG_QUERY
: >"$TREE/demo/ORVAFILE.DAT"  # the demo data directory is there already

# A project whose targets carry the names demo.sh builds; orvantis compiles
# or fails as the file BREAK says.
cat >"$TREE/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(standin NONE)
add_custom_target(orvantis COMMAND sh compile.sh WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
foreach(target orva orvautil orv_install_data)
  add_custom_target(${target})
endforeach()
CMAKE
cat >"$TREE/compile.sh" <<'COMPILE'
if [ -f BREAK ]; then
  echo "contact/main.cc:12:3: error: expected declaration before end of line" >&2
  exit 1
fi
mkdir -p build/apps
printf '#!/bin/sh\necho "the program of this build started"\n' >build/apps/orvantis
chmod +x build/apps/orvantis
COMPILE
cmake -S "$TREE" -B "$TREE/build" -G Ninja >/dev/null 2>&1 || fail "the stand-in tree does not configure"

# A program built before, which a failed build must not start.
mkdir -p "$TREE/build/apps"
printf '#!/bin/sh\necho "the old program started"\n' >"$TREE/build/apps/orvantis"
chmod +x "$TREE/build/apps/orvantis"

: >"$TREE/BREAK"
out=$(bash "$TREE/scripts/demo.sh" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "a failed build ended with status 0" "$out"
printf '%s\n' "$out" | grep -q "error: expected declaration before end of line" ||
  fail "the compiler's message is not shown" "$out"
printf '%s\n' "$out" | grep -q "old program started" && fail "the old program was started" "$out"

rm "$TREE/BREAK"
out=$(bash "$TREE/scripts/demo.sh" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "a build that works ended with status $status" "$out"
printf '%s\n' "$out" | grep -q "the program of this build started" ||
  fail "the program was not started after a build that works" "$out"
echo "PASS"
