#!/usr/bin/env bash
# The committed pictures are what the programs draw now: zk_pictures draws them afresh into a
# scratch directory, and each must equal its committed copy byte for byte, with no picture
# missing or left over.
#   pictures_test.sh ZK_PICTURES COMMITTED_DIR NAME...
set -uo pipefail
generator=${1:?the zk_pictures program}
committed=${2:?the directory of the committed pictures}
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$generator" "$scratch" || { echo "zk_pictures failed"; exit 1; }

failed=0
for name in "$@"; do
  if [ ! -f "$committed/$name.svg" ]; then
    echo "$name.svg: not committed"; failed=1
  elif ! cmp -s "$scratch/$name.svg" "$committed/$name.svg"; then
    echo "$name.svg: the program draws something else now"; failed=1
  fi
done
for made in "$scratch"/*.svg "$committed"/*.svg; do
  name=$(basename "$made" .svg)
  [[ " $* " == *" $name "* ]] || { echo "$name.svg: not a picture of the list"; failed=1; }
done
if [ "$failed" -ne 0 ]; then
  echo "if the change is meant, write the pictures anew and commit them:"
  echo "  cmake --build build --target update_pictures"
  exit 1
fi
echo "all $# pictures are what the programs draw"
