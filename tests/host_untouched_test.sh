#!/usr/bin/env bash
# host_untouched.sh on a made-up source and build tree: an untouched run passes, and a file
# left in a test's working directory or in the source tree fails the check.
set -euo pipefail

script=$(dirname "$0")/host_untouched.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/source" "$work/build/tests/area" "$work/build/bin"

bash "$script" snapshot "$work/snap" "$work/source" "$work/build"
bash "$script" check "$work/snap" "$work/source" "$work/build"

for stray in "$work/build/tests/area/IN.MAC" "$work/build/bin/Z.ENV"; do
  bash "$script" snapshot "$work/snap" "$work/source" "$work/build"
  touch "$stray"
  if bash "$script" check "$work/snap" "$work/source" "$work/build" 2>"$work/said"; then
    echo "the check passed with $stray left behind" >&2
    exit 1
  fi
  grep -q "$(basename "$stray")" "$work/said" || { echo "the check did not name $stray" >&2; exit 1; }
  rm -f "$stray"
done
echo ok
