#!/bin/sh
# `cmake --install` of this build into a scratch prefix, and the installed
# programs through a new office's first day (scripts/smoke-installed.sh):
# orva's first run in an empty folder takes the installed data with Enter
# alone. Usage: install_smoke_test.sh SOURCE_DIR BUILD_DIR
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$2" --prefix "$prefix" >/dev/null
for f in bin/orvantis bin/orva bin/orvautil share/orvantis/ORVAMENU.WIN \
         share/orvantis/ORVACNTR.DAT share/doc/orvantis/README.md \
         share/man/man1/orvantis.1 share/man/man1/orva.1 share/man/man1/orvautil.1 share/man/man5/orvadev.dat.5; do
  [ -f "$prefix/$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done
"$1/scripts/smoke-installed.sh" "$prefix/bin"
