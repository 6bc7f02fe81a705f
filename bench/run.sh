#!/usr/bin/env bash
# Builds the programs and the benchmarks and runs them all: the terminal console's bytes per
# update, the file system's listing, Zkd against ls -l and wc -l, Zkcomp against cat. Each
# benchmark prints its figures beside its targets and exits non-zero when one is missed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$(nproc)" || exit 1
failed=0
for bench in build/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" || failed=1
done
echo "== bench_zkcomp.sh"
bash bench/bench_zkcomp.sh build || failed=1
exit "$failed"
