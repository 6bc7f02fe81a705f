#!/usr/bin/env bash
# The check that a test run leaves nothing outside its temporary directories: "snapshot"
# (the first test) records what the places a stray write would land in hold, "check" (the
# last test) fails when any of them changed. The places: the host root, the home
# directory's own names (C: by default; dot names are the tools' business), the working
# directories of the tests in the build tree, and the untracked files of the source tree.
#   host_untouched.sh snapshot|check SNAPSHOT-FILE SOURCE-DIR BUILD-DIR
set -euo pipefail

mode=$1 snapshot=$2 source=$3 build=$4

listing() {
  echo "== /"
  ls -A / | sort
  echo "== home"
  if [ -n "${HOME:-}" ] && [ -d "$HOME" ]; then ls "$HOME" | sort; fi
  echo "== build"
  # The layer checks compile probes of their own into tests/layers: build products.
  (cd "$build" && find tests bin -path tests/layers -prune -o -mindepth 1 -printf '%p\n' \
    2>/dev/null | sort)
  echo "== source"
  if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source" ls-files --others --exclude-standard | sort
  fi
}

case $mode in
  snapshot)
    listing > "$snapshot"
    ;;
  check)
    if [ ! -f "$snapshot" ]; then
      echo "no snapshot at $snapshot" >&2
      exit 1
    fi
    if ! diff <(cat "$snapshot") <(listing) > "$snapshot.diff"; then
      echo "the test run left these changes outside its temporary directories (> new, < gone):" >&2
      cat "$snapshot.diff" >&2
      exit 1
    fi
    rm -f "$snapshot" "$snapshot.diff"
    ;;
  *)
    echo "usage: host_untouched.sh snapshot|check SNAPSHOT-FILE SOURCE-DIR BUILD-DIR" >&2
    exit 2
    ;;
esac
