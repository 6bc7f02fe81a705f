#!/usr/bin/env bash
# Runs the product: installs what the build needs, builds the program and the distribution
# disk build/dist, installs that distribution onto a new temporary drive C: with the built
# installer itself, taking every default (C:\Z, boot drive C, both start-up files updated),
# and starts setup on the result (Z=C:\Z): the layout is exactly what a user's installation
# is, with macro sets, compile commands, tab tables, query paths and patterns to show.
#
#   bash scripts/run.sh                  setup
#   bash scripts/run.sh zkd [ARGS]       the directory display, on the same drive (in C:\Z)
#   bash scripts/run.sh zkcomp ARGS      the macro compiler, with the same Z (in C:\Z)
#   bash scripts/run.sh install          the installer, from the distribution build/dist, onto
#                                        an empty temporary drive C: that is kept afterwards
#
# The temporary drive is removed when the program ends; set ZK_KEEP_DRIVE=1 to keep it (its
# place is then printed).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

program=${1:-setup}
[ $# -gt 0 ] && shift
case "$program" in
  setup) binary=setup ;;
  zkd | Zkd) binary=Zkd ;;
  zkcomp | Zkcomp) binary=Zkcomp ;;
  install) binary=install ;;  # built with the distribution, target zk_dist
  *) echo "usage: bash scripts/run.sh [setup | zkd [ARGS] | zkcomp ARGS | install]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
# Only the program that runs: the test suite is built by scripts/test.sh.
# The distribution too: every run installs from it.
if [ "$program" = install ]; then
  cmake --build build --target zk_dist
else
  cmake --build build --target "$binary" zk_dist
fi
if [ ! -x "build/bin/$binary" ]; then
  echo "build/bin/$binary was not built" >&2
  exit 1
fi

drive=$(mktemp -d "${TMPDIR:-/tmp}/zk-drive.XXXXXX")
if [ "$program" = install ]; then
  # The distribution disk is A: (the installer's own directory); C: is the new empty drive,
  # so that nothing of the user's own files is touched. The drive stays for what was installed.
  status=0
  ZK_DRIVES="C=$drive" "$root/build/dist/INSTALL.EXE" "$@" || status=$?
  # The installer itself prints the lines for a shell (ZK_DRIVES, Z and the setup command).
  exit "$status"
fi
if [ "${ZK_KEEP_DRIVE:-}" = 1 ]; then
  trap 'echo; echo "the sample drive C: is $drive"' EXIT
else
  trap 'rm -rf "$drive"' EXIT
fi
echo "installing build/dist onto the temporary drive C: ($drive) with the built installer ..."
python3 scripts/install_sample.py build/dist "$drive"

export ZK_DRIVES="C=$drive"
export Z='C:\Z'
# The current directory C:\Z: Zkd lists it, Zkcomp finds its files there.
cd "$drive/Z"
status=0
"$root/build/bin/$binary" "$@" || status=$?
exit "$status"
