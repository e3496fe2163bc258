#!/bin/sh
# Checks the include graph of the source tree: every layer includes only
# itself and the layers below it (apps -> contact, sysmenu -> ui -> common
# -> platform), only platform/terminal_curses.cc speaks curses, and the
# files of contact/ and sysmenu/ include each other without a cycle.
# Usage: include_layers_test.sh SOURCE_DIR
set -eu
cd "$1"
status=0

rank() {
  case "$1" in
    platform) echo 1 ;; common) echo 2 ;; ui) echo 3 ;; contact | sysmenu) echo 4 ;;
    apps | tools | tests | bench) echo 5 ;; *) echo 0 ;;
  esac
}

folders=
for f in platform common ui contact sysmenu; do [ -d "$f" ] && folders="$folders $f"; done

# Project includes of each file (tests, which go into the test binary, left
# out), as "file included".
edges=$(grep -rHo --include='*.cc' --include='*.h' '^#include "[a-z]*/[a-z0-9_]*\.h"' $folders |
        grep -v '_test\.cc:' | sed 's/:#include "/ /; s/"$//')

echo "$edges" | while read -r file included; do
  [ -n "$file" ] || continue
  from=${file%%/*}
  to=${included%%/*}
  if [ "$(rank "$to")" -gt "$(rank "$from")" ] ||
     { [ "$from" != "$to" ] && [ "$(rank "$to")" -eq "$(rank "$from")" ]; }; then
    echo "layer: $file includes $included"
    exit 1
  fi
done || status=1

if grep -rln --include='*.cc' --include='*.h' 'include <n\?curses' \
     $folders apps | grep -v '^platform/terminal_curses.cc$'; then
  echo "curses: only platform/terminal_curses.cc may include it"
  status=1
fi

# A cycle among the files of a program's folder: tsort reports it.
for folder in contact sysmenu; do
  [ -d "$folder" ] || continue
  pairs=$(echo "$edges" | awk -v f="$folder/" '
    index($1, f) == 1 && index($2, f) == 1 {
      a = $1; b = $2; sub(/\.(cc|h)$/, "", a); sub(/\.h$/, "", b)
      if (a != b) print b, a
    }')
  if ! echo "$pairs" | tsort >/dev/null 2>/tmp/include_layers.$$; then
    status=1
  fi
  if [ -s /tmp/include_layers.$$ ]; then
    echo "cycle in $folder/:"
    cat /tmp/include_layers.$$
    status=1
  fi
  rm -f /tmp/include_layers.$$
done

[ "$status" -eq 0 ] && echo "include layers: ok"
exit "$status"
