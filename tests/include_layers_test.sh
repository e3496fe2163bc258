#!/bin/sh
# Checks the include graph of the source tree: every room includes only
# itself and the rooms its line of `allowed` names (store/ and formats/
# only platform/; client/ store/ and formats/; calling/ client/ and below;
# print/, exchange/ and ui/
# client/ and below, never each other; contact/ and sysmenu/ all of those,
# never each other), only platform/terminal_curses.cc speaks curses, and
# the files of contact/ and sysmenu/ include each other without a cycle.
# Usage: include_layers_test.sh SOURCE_DIR
set -eu
cd "$1"
status=0

# The rooms each room may include besides itself. A room not named here
# (apps, tools, tests, bench) may include any room.
allowed() {
  case "$1" in
    platform) echo "" ;;
    store | formats) echo "platform" ;;
    client) echo "store formats platform" ;;
    calling) echo "client store formats platform" ;;
    print | exchange | ui) echo "client store formats platform" ;;
    contact | sysmenu) echo "ui print exchange calling client store formats platform" ;;
    *) echo "any" ;;
  esac
}

rooms="platform store formats client calling print exchange ui contact sysmenu"
folders=
for f in $rooms; do [ -d "$f" ] && folders="$folders $f"; done

# Project includes of each file (tests, which go into the test binary, left
# out), as "file included".
edges=$(grep -rHo --include='*.cc' --include='*.h' '^#include "[a-z]*/[a-z0-9_]*\.h"' $folders |
        grep -v '_test\.cc:' | sed 's/:#include "/ /; s/"$//')

echo "$edges" | while read -r file included; do
  [ -n "$file" ] || continue
  from=${file%%/*}
  to=${included%%/*}
  [ "$from" = "$to" ] && continue
  case " $(allowed "$from") " in
    *" any "* | *" $to "*) ;;
    *) echo "layer: $file includes $included ($from/ may use only: $(allowed "$from"))"
       exit 1 ;;
  esac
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
