#!/bin/sh
# Checks that docs/ARCHITECTURE.md names every module of ui/, contact/ and sysmenu/
# (as `name` in its file tables), so a newcomer finds each screen by its
# file name. Usage: docs_files_test.sh SOURCE_DIR
set -eu
cd "$1"
status=0
for header in ui/*.h contact/*.h sysmenu/*.h; do
  name=$(basename "$header" .h)
  if ! grep -q "\`$name\`" docs/ARCHITECTURE.md; then
    echo "docs/ARCHITECTURE.md does not name $header"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "every module is named in docs/ARCHITECTURE.md"
exit "$status"
