#!/usr/bin/env bash
# Runs manpage-from-help.pl on a stand-in program and checks the page it writes, then that
# it refuses help texts it must not turn into a page.
#   manpage_from_help_test.sh PERL manpage-from-help.pl
set -euo pipefail
perl="$1"
writer="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/manpage-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION PERL-REGEX FILE: the regex must match somewhere in FILE
  if "$perl" -0777 -ne "exit(/$2/m ? 0 : 1)" "$3"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
count() {  # count DESCRIPTION FIXED-TEXT N FILE
  local n
  n="$(grep -cF -- "$2" "$4" || true)"
  if [ "$n" -eq "$3" ]; then echo "ok: $1"; else echo "FAIL: $1 ($n times, not $3)"; failures=$((failures + 1)); fi
}
write() {  # write PROGRAM-BODY: a stand-in program named fake
  printf '#!/bin/sh\n%s\n' "$1" >"$work/fake"
  chmod +x "$work/fake"
}
page() { "$perl" "$writer" --name fake --summary "given summary" --version 9.8 --date 2026-01-02 "$@" \
           --output "$work/fake.1" -- "$work/fake"; }

# Exit codes as the overall help gives them; a command's help repeats them.
exits='Rückgabewerte:
  0  erfolgreich
  1  nicht
     rechtzeitig'
write "case \"\$1 \$2\" in
'--help ') cat <<'TEXT'
fake - Summary from the help
Aufruf: fake BEFEHL [OPTIONEN]

Befehle:
  run DATEI        eine Datei
                   ausführen
  A:1  A:2         beide Formen

  --long-opt X     mit einer IPv4-
                   Schnittstelle

$exits
TEXT
;;
'run --help') cat <<'TEXT'
Aufruf: fake run DATEI [--fast]

  --fast           schnell

$exits
TEXT
;;
*) exit 2 ;;
esac"
page --commands
out="$work/fake.1"
check "NAME from the help's first line" '^\.SH NAME\nfake \\- Summary from the help$' "$out"
check "SYNOPSIS from the usage line" '^\.SH SYNOPSIS\n\\fBfake\\fR BEFEHL \[OPTIONEN\]$' "$out"
check "heading" '^\.SS\nBefehle:$' "$out"
check "entry with its continuation line" '^\.TP\n\.B\nrun DATEI\neine Datei ausf\\\[u00FC\]hren$' "$out"
check "entry whose term holds two forms" '^\.TP\n\.B\nA:1  A:2\nbeide Formen$' "$out"
check "option, hyphens as minus signs, a word broken after its hyphen joined" \
  '^\.B\n\\-\\-long\\-opt X\nmit einer IPv4\\-Schnittstelle$' "$out"
check "command's own section with its usage and option" \
  '^\.SH COMMANDS\n\.SS\nfake run\n\.PP\n\.B\nfake run DATEI \[\\-\\-fast\]\n\.TP\n\.B\n\\-\\-fast\nschnell$' "$out"
check "exit codes in EXIT STATUS, continuation joined" \
  '^\.SH EXIT STATUS\n\.TP\n\.B\n0\nerfolgreich\n\.TP\n\.B\n1\nnicht rechtzeitig$' "$out"
count "the command's copy of the exit codes left out" "erfolgreich" 1 "$out"

# A help text without exit codes, a failing --help and --commands without any command
# that answers are refused.
write "printf 'Usage: fake\n\n  -x  an option\n'"
if page 2>/dev/null; then echo "FAIL: page without exit codes written"; failures=$((failures + 1)); else echo "ok: no exit codes, no page"; fi
write "echo 'Exit status: 0'; exit 2"
if page 2>/dev/null; then echo "FAIL: page written from a failing --help"; failures=$((failures + 1)); else echo "ok: failing --help, no page"; fi
write "[ \"\$1\" = --help ] || exit 2; printf 'Usage: fake\n\n  run  something\n\nExit status: 0\n'"
if page --commands 2>/dev/null; then echo "FAIL: --commands page without commands"; failures=$((failures + 1)); else echo "ok: --commands without commands, no page"; fi
page >/dev/null && echo "ok: the same text without --commands" || { echo "FAIL: plain page refused"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
