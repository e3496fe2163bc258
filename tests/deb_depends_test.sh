#!/bin/sh
# The Debian package of this build (cpack, into a scratch folder) depends
# on what the programs need at run time beyond their shared libraries'
# own packages: tzdata for the time zones of calling hours, the date
# library's runtime and libphonenumber's geocoder (found by
# dpkg-shlibdeps), and carries the zone and holiday tables.
# Usage: deb_depends_test.sh BUILD_DIR
set -eu
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$1/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$out"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
status=0
for want in tzdata libdate-tz3 libgeocoding8 fonts-dejavu-core; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$want" ||
    { echo "FAIL: the package does not depend on $want: $depends"; status=1; }
done
for f in TIMEZONE.DAT HOLIDAYS.DAT; do
  dpkg-deb -c "$deb" | grep -q "/usr/share/orvantis/$f\$" ||
    { echo "FAIL: $f is not in the package"; status=1; }
done
exit $status
