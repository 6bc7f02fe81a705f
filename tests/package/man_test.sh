#!/usr/bin/env bash
# The man pages: each renders with man -l at 80 columns without a single warning, and each
# has the sections a user looks for, with every environment variable the programs read.
#   man_test.sh DIRECTORY_OF_PAGES
set -uo pipefail
pages=${1:?the directory of the man pages}
command -v man >/dev/null || { echo "man is not installed (scripts/install-deps.sh installs man-db)"; exit 1; }

failed=0
fail() { echo "$1: $2"; failed=1; }
for name in Zkd Zkcomp zk-setup zk-install; do
  page=$pages/$name.1
  [ -f "$page" ] || { fail "$name" "no page $page"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name" "warnings: $warnings"
  text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -bx)
  [ -n "$text" ] || { fail "$name" "renders empty"; continue; }
  sections=(NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO")
  [ "$name" = Zkcomp ] || sections+=(KEYS)
  for section in "${sections[@]}"; do
    grep -q "^$section\$" <<<"$text" || fail "$name" "no section $section"
  done
  for variable in Z ZK_DRIVES ZK_SYSTEM NO_COLOR ESCDELAY; do
    awk '/^ENVIRONMENT$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$text" |
      grep -Eq "(^|[ ,])$variable([ ,]|\$)" || fail "$name" "ENVIRONMENT does not name $variable"
  done
  # Every line fits the 80 columns it was rendered for.
  long=$(LC_ALL=C.UTF-8 grep -E '^.{81,}' <<<"$text" | head -n 1)
  [ -z "$long" ] || fail "$name" "a line wider than 80 columns: $long"
  grep -q "^${name^^}(1)" <<<"$text" || fail "$name" "the header does not name ${name^^}(1)"
done
[ "$failed" -eq 0 ] && echo "all man pages render cleanly"
exit "$failed"
