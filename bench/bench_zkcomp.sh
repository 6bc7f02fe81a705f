#!/usr/bin/env bash
# Times Zkcomp: one compile of a macro source whose compiled form is exactly 2044 bytes (2046
# with the end word) and one decompile of that macro, each against `cat` of the same file in
# the same run, as processes started the same way. Target: each within 2 times cat.
# Zkcomp's output is flushed to disk before it reports (its target is replaced all or
# nothing), which cat to /dev/null never does; so each is also paired with the peer that does
# the same job, `dd conv=fsync` of the same file into a file of its own (read, write, flush).
# The machine may be busy: the runs are made in rounds that take turns, and each figure is
# the best round's time per run.
#   bench/bench_zkcomp.sh [build directory] [runs per round] [rounds]
set -euo pipefail
build=${1:-build}
runs=${2:-200}
rounds=${3:-5}
program=$(cd "$build/bin" && pwd)/Zkcomp
[ -x "$program" ] || { echo "no $program: build the Zkcomp target first" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/z/mac" "$root/work"
printf 'RES=C:\\Z\r\nMAC=C:\\Z\\MAC\r\n' > "$root/z/Z.ENV"
# A small help file: header word, end of header, one word, an entry table of one offset,
# an empty second list, the entry.
printf 'ZK\0\0\0\0\x40\x01\0\0\0\0' > "$root/z/ZK.HLP"
head -c $((0x140 - 12)) /dev/zero >> "$root/z/ZK.HLP"
printf 'cursor down\tDown\0' >> "$root/z/ZK.HLP"

# 63 blocks of 32 bytes and one text of 28 bytes: 2044 bytes of key words and repeat records.
source=$root/work/BENCH.MMM
: > "$source"
for _ in $(seq 63); do
  printf '"Hello, world"\r\nEnter           ; new line\r\nDown 3\r\nCtrlRight\r\n' >> "$source"
done
printf '"abcdefghijklmn"\r\n' >> "$source"

export ZK_DRIVES="C=$root" Z='C:\Z'
cd "$root/work"
"$program" BENCH.MMM > /dev/null
[ "$(stat -c %s "$root/z/mac/BENCH.MAC")" -eq 2046 ] || { echo "macro is not 2046 bytes" >&2; exit 1; }
cp "$root/z/mac/BENCH.MAC" "$root/work/BENCH.MAC"

# Seconds for runs of a command, as microseconds per run.
per_run() {
  local start end
  start=$EPOCHREALTIME
  for ((i = 0; i < runs; i++)); do "$@" > /dev/null; done
  end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) / runs ))
}

best() { [ -z "$1" ] || [ "$2" -lt "$1" ] && echo "$2" || echo "$1"; }
cat_source= compile= cat_macro= decompile= dd_source= dd_macro=
for ((round = 0; round < rounds; round++)); do
  cat_source=$(best "$cat_source" "$(per_run cat BENCH.MMM)")
  compile=$(best "$compile" "$(per_run "$program" BENCH.MMM)")
  dd_source=$(best "$dd_source" "$(per_run dd if=BENCH.MMM of=DD.OUT conv=fsync status=none)")
  cat_macro=$(best "$cat_macro" "$(per_run cat BENCH.MAC)")
  decompile=$(best "$decompile" "$(per_run "$program" BENCH.MAC)")
  dd_macro=$(best "$dd_macro" "$(per_run dd if=BENCH.MAC of=DD.OUT conv=fsync status=none)")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= 2 * b) }' && echo yes || echo no; }
echo "runs: $rounds rounds of $runs"
echo "compile   $(stat -c %s "$source")-byte source: ${compile} us per run; cat ${cat_source} us; ratio $(ratio "$compile" "$cat_source")"
echo "decompile 2046-byte macro: ${decompile} us per run; cat ${cat_macro} us; ratio $(ratio "$decompile" "$cat_macro")"
echo "ROW|Zkcomp compile of a 2044-byte macro (per run)|${compile} us|cat|${cat_source} us|$(ratio "$compile" "$cat_source")|<= 2.00|$(within "$compile" "$cat_source")"
echo "ROW|Zkcomp decompile of a 2046-byte macro (per run)|${decompile} us|cat|${cat_macro} us|$(ratio "$decompile" "$cat_macro")|<= 2.00|$(within "$decompile" "$cat_macro")"
echo "ROW|Zkcomp compile, output on disk (per run)|${compile} us|dd conv=fsync|${dd_source} us|$(ratio "$compile" "$dd_source")|<= 2.00|$(within "$compile" "$dd_source")"
echo "ROW|Zkcomp decompile, output on disk (per run)|${decompile} us|dd conv=fsync|${dd_macro} us|$(ratio "$decompile" "$dd_macro")|<= 2.00|$(within "$decompile" "$dd_macro")"
status=0
[ "$(within "$compile" "$cat_source")" = yes ] || { echo "compile slower than 2 x cat"; status=1; }
[ "$(within "$decompile" "$cat_macro")" = yes ] || { echo "decompile slower than 2 x cat"; status=1; }
exit $status
