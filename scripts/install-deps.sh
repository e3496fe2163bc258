#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing:
#   install-deps.sh programs   what the programs need (the demo)
#   install-deps.sh all        that and what the tests need
# Each missing package is named before apt-get installs it (with sudo when
# not run as root). Nothing is done when every package is there.
# ORV_DPKG_QUERY and ORV_APT_GET replace `dpkg -s` and `apt-get` (tests).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
what="${1:-all}"
case "$what" in
  programs) sections="programs" ;;
  all) sections="programs tests" ;;
  *) echo "usage: install-deps.sh programs|all" >&2; exit 2 ;;
esac

wanted=()
section=""
while read -r line; do
  line="${line%%#*}"
  line="${line//[[:space:]]/}"
  [ -n "$line" ] || continue
  if [[ "$line" == \[*\] ]]; then section="${line:1:${#line}-2}"; continue; fi
  [[ " $sections " == *" $section "* ]] && wanted+=("$line")
done <"$here/packages.txt"

query="${ORV_DPKG_QUERY:-dpkg -s}"
need=()
for pkg in "${wanted[@]}"; do
  $query "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

echo "installing the missing packages: ${need[*]}"
apt="${ORV_APT_GET:-apt-get}"
sudo=""
if [ "$(id -u)" -ne 0 ] && [ -z "${ORV_APT_GET:-}" ]; then
  if ! command -v sudo >/dev/null; then
    echo "these packages are missing and there is no sudo: ${need[*]}" >&2
    echo "install them as root: apt-get install ${need[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo $apt update -q
$sudo $apt install -y -q "${need[@]}"
