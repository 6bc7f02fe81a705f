#!/usr/bin/env bash
# Builds and runs the whole test suite: a plain build, a build under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of each fuzz target (clang's libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
fuzz_seconds=${ZK_FUZZ_SECONDS:-20}

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== sanitizer build (address, undefined)"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_WERROR=ON >/dev/null
cmake --build build-san -j "$jobs"
(cd build-san && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs")

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZK_FUZZ=ON -DZK_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
for fuzzer in build-fuzz/bin/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  log=build-fuzz/$name.log
  echo "-- $name"
  # The target's own status decides: set -e must not stop the script before the message.
  status=0
  (cd build-fuzz && "./bin/$name" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
     -print_final_stats=0 "corpus/$name" "${seeds[@]/#/../}") >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz target $name failed (status $status); the whole output is in $log" >&2
    exit 1
  fi
  tail -n 3 "$log"
done
echo "all test stages passed"
