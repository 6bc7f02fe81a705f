#!/usr/bin/env bash
# Builds the programs and the benchmarks, installs the peers they are measured against (nnn,
# dialog, less) when they are missing, runs every benchmark, and prints one table of every measure
# from their ROW lines:
#   ROW|<measure>|<ours>|<peer name>|<peer value>|<ratio ours/peer>|<target>|<yes or no>
# A peer that cannot be installed is skipped with a message; its rows are then missing, and
# the benchmark says so. Exits with 1 when a benchmark fails or a row misses its target.
#   bash bench/run.sh
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1

# The peers: programs that do the same jobs as ours, measured in the same runs.
peers=(nnn dialog less)
missing=()
for peer in "${peers[@]}"; do
  command -v "$peer" >/dev/null 2>&1 || missing+=("$peer")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing the peers: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo -n); fi
  export DEBIAN_FRONTEND=noninteractive
  for peer in "${missing[@]}"; do
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$peer" >/dev/null 2>&1 ||
      { "${as_root[@]}" apt-get update -qq >/dev/null 2>&1 &&
        "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$peer" >/dev/null 2>&1; } ||
      echo "$peer could not be installed: the measures against it are skipped"
  done
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$(nproc)" || exit 1

log=$(mktemp)
failed=0
output=$(mktemp)
trap 'rm -f "$log" "$output"' EXIT
run() {
  local name=$1
  shift
  echo "== $name"
  "$@" 2>&1 | tee "$output"
  local status=${PIPESTATUS[0]}
  grep '^ROW|' "$output" >> "$log" || echo "NOTE|$name printed no ROW line" >> "$log"
  grep '^NOTE|' "$output" >> "$log"
  if [ "$status" -ne 0 ]; then
    echo "NOTE|$name ended with status $status" >> "$log"
    failed=1
  fi
}
for bench in build/bench/bench_*; do
  [ -x "$bench" ] || continue
  run "$(basename "$bench")" "$bench"
done
for script in bench/bench_*.sh; do
  [ -f "$script" ] || continue
  run "$(basename "$script")" bash "$script" build
done

echo
echo "== the bench table (ratio = ours / peer, in the same run)"
awk -F'|' '
  $1 == "ROW" {
    n++; measure[n] = $2; ours[n] = $3; peer[n] = $4; value[n] = $5; ratio[n] = $6
    target[n] = $7; meets[n] = $8
    if (length($2) > w) w = length($2)
    if ($8 != "yes") missed++
  }
  $1 == "NOTE" { notes[++m] = $2 }
  END {
    if (w < 7) w = 7
    format = "%-" w "s  %14s  %-8s  %14s  %6s  %8s  %s\n"
    printf format, "measure", "ours", "peer", "peer value", "ratio", "target", "meets"
    for (i = 1; i <= n; i++)
      printf format, measure[i], ours[i], peer[i], value[i], ratio[i], target[i], meets[i]
    for (i = 1; i <= m; i++) print "note: " notes[i]
    printf "%d rows, %d meet their target\n", n, n - missed
    exit missed > 0
  }' "$log" || failed=1
exit "$failed"
