#!/usr/bin/env bash
# Checks the manual pages the build writes: each renders without a warning of man or groff
# (what lintian checks), quvctl's page has a section for every command its --help lists and
# the exit codes, quvsim's page the options of its --help.
#   manual_pages_test.sh MAN-DIR QUVCTL QUVSIM
set -euo pipefail
dir="$1"
quvctl="$2"
quvsim="$3"
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
for page in quvctl quvsim; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$dir/$page.1" 2>&1 >/dev/null || true)"
  [ -z "$warnings" ] && echo "ok: $page.1 renders without warnings" || fail "$page.1: $warnings"
done
text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$dir/quvctl.1" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')"
commands="$(QT_QPA_PLATFORM=offscreen "$quvctl" --help | sed -n '/^Befehle:/,/^$/p' | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p; s/^  \([a-z][a-z]*\)$/\1/p')"
[ -n "$commands" ] || fail "quvctl --help lists no commands"
for c in $commands; do
  grep -q "^   quvctl $c\$" <<<"$text" && echo "ok: section quvctl $c" || fail "no section for quvctl $c"
  # Every option of the command's help is in the page.
  for o in $(QT_QPA_PLATFORM=offscreen "$quvctl" "$c" --help | sed -n 's/^  \(-., \)\{0,1\}\(--[a-z-]*\).*/\2/p'); do
    grep -qF -- "$o" <<<"$text" || fail "quvctl $c: $o not in the page"
  done
done
grep -q "^EXIT STATUS" <<<"$text" && echo "ok: quvctl EXIT STATUS" || fail "quvctl.1 without EXIT STATUS"
simtext="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$dir/quvsim.1" 2>/dev/null | sed 's/.\x08//g')"
for o in $("$quvsim" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
  grep -qF -- "$o" <<<"$simtext" || fail "quvsim: $o not in the page"
done
grep -q "SEE ALSO" <<<"$simtext" && echo "ok: quvsim SEE ALSO from the include file" || fail "quvsim.1 without SEE ALSO"
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
