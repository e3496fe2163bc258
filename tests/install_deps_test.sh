#!/bin/sh
# The set-up step of the two README commands on a machine that lacks a
# package: scripts/install-deps.sh names it and has apt-get install exactly
# the missing ones, only the programs' packages for the demo; nothing at
# all when every package is there. dpkg and apt-get are stood in for.
# Usage: install_deps_test.sh SOURCE_DIR
set -eu
src="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# A dpkg that knows every package but libcsv-dev and tmux; an apt-get that
# writes down what it was asked.
cat >"$work/dpkg-query" <<'Q'
#!/bin/sh
case "$1" in libcsv-dev | tmux) exit 1 ;; esac
exit 0
Q
cat >"$work/apt-get" <<A
#!/bin/sh
echo "\$*" >>"$work/apt.log"
A
chmod +x "$work/dpkg-query" "$work/apt-get"

out=$(ORV_DPKG_QUERY="$work/dpkg-query" ORV_APT_GET="$work/apt-get" \
      "$src/scripts/install-deps.sh" programs)
echo "$out" | grep -q "installing the missing packages: libcsv-dev$" ||
  fail "the demo's set-up did not name libcsv-dev alone: $out"
grep -q "^install -y -q libcsv-dev$" "$work/apt.log" ||
  fail "apt-get was not asked for libcsv-dev alone: $(cat "$work/apt.log")"

rm -f "$work/apt.log"
out=$(ORV_DPKG_QUERY="$work/dpkg-query" ORV_APT_GET="$work/apt-get" \
      "$src/scripts/install-deps.sh" all)
grep -q "^install -y -q libcsv-dev tmux$" "$work/apt.log" ||
  fail "the tests' set-up did not install libcsv-dev and tmux: $(cat "$work/apt.log")"

rm -f "$work/apt.log"
out=$(ORV_DPKG_QUERY=true ORV_APT_GET="$work/apt-get" "$src/scripts/install-deps.sh" all)
[ -z "$out" ] && [ ! -f "$work/apt.log" ] || fail "a complete machine ran apt-get: $out"

# .ci/run and both README commands install from the same list.
for script in .ci/run scripts/demo.sh scripts/test.sh; do
  grep -q "install-deps.sh" "$src/$script" || fail "$script does not use install-deps.sh"
done

[ "$status" -eq 0 ] && echo "install-deps: ok"
exit "$status"
