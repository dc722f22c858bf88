#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, AddressSanitizer + UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for the given number of seconds, one after the other.
# Everything runs in a network namespace of its own with only loopback up, so that nothing
# a target sends can leave the machine, whatever the input makes it do.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     default 60 seconds, every target
#
# The corpus of each target grows in build-fuzz/corpus/TARGET (seeded from
# fuzz/corpus/TARGET); inputs that crash, hang (over 10 s) or break an invariant land in
# build-fuzz/findings/TARGET. Prints per target: executions, executions per second,
# corpus size, coverage (libFuzzer's cov:) and findings.
# Exit status 1 when any target left a finding in this run.
#
# Environment: QUV_FUZZ_BUILD (build folder), QUV_FUZZ_JOBS (build jobs, default 1),
# CLANGXX / CLANG (compilers, default clang++-14 / clang-14).
set -euo pipefail

# Into a namespace of our own first; where none can be made, the send guard built into
# every target (fuzz/support/LoopbackOnly) still stops any datagram off loopback.
if [ -z "${QUV_FUZZ_ISOLATED:-}" ]; then
  export QUV_FUZZ_ISOLATED=1
  if unshare -rn true 2>/dev/null && command -v ip >/dev/null 2>&1; then
    exec unshare -rn sh -c 'ip link set lo up && exec "$@"' sh bash "${BASH_SOURCE[0]}" "$@"
  fi
  echo "fuzz.sh: no network namespace available, running without one" >&2
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"

seconds="${1:-60}"
[ $# -gt 0 ] && shift
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
build="${QUV_FUZZ_BUILD:-$repo/build-fuzz}"
jobs="${QUV_FUZZ_JOBS:-1}"

# One build at a time: two runs started side by side (one target each on two cores) would
# otherwise run two ninjas in the same folder.
mkdir -p "$build"
(
  flock 9
  cmake -S "$repo/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="${CLANGXX:-clang++-14}" -DCMAKE_C_COMPILER="${CLANG:-clang-14}" >/dev/null
  cmake --build "$build" -j "$jobs"
) 9>"$build/.build-lock"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/fuzz-targets.txt"
fi

# Per target: the longest input worth trying.
max_len() {
  case "$1" in
    fuzz_config_image) echo 218 ;;
    fuzz_field_codecs) echo 512 ;;
    fuzz_firmware_file) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$repo/fuzz/lsan.supp:print_suppressions=0}"
# ASan's default quarantine (256 MB of freed memory held back) cycles through so much of
# Qt's churn that the targets grow to a gigabyte and slow down; 32 MB still catches a use
# after free of anything freed recently. Leaks are checked after every input that kept memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Scratch files of the targets (firmware inputs are written to disk): memory if there is some.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

status=0
summary=()
for t in "${targets[@]}"; do
  exe="$build/$t"
  [ -x "$exe" ] || { echo "fuzz.sh: no target $t" >&2; exit 2; }
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  before="$(find "$findings" -type f | wc -l)"
  seeds=()
  [ -d "$repo/fuzz/corpus/$t" ] && seeds=("$repo/fuzz/corpus/$t")
  echo "fuzz.sh: $t for ${seconds}s"
  set +e
  # The fuzzer ends itself after SECONDS; the outer limit only catches a stuck run.
  timeout --kill-after=10 $((seconds + 120)) "$exe" "$corpus" "${seeds[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
    -dict="$repo/fuzz/quv.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$log" 2>&1
  rc=$?
  set -e
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  cov="$(grep -E '^#[0-9]+.* cov: [0-9]+' "$log" | tail -1 | sed -E 's/.* cov: ([0-9]+).*/\1/')"
  size="$(find "$corpus" -type f | wc -l)"
  after="$(find "$findings" -type f | wc -l)"
  new=$((after - before))
  if [ "$rc" -ne 0 ] || [ "$new" -gt 0 ]; then
    status=1
    echo "fuzz.sh: $t stopped with $rc; last lines of $log:" >&2
    grep -E 'ERROR|invariant|SUMMARY|Test unit written' "$log" | tail -8 >&2 || tail -20 "$log" >&2
  fi
  summary+=("$(printf '%-24s %12s %8s %8s %6s %9s' "$t" "${execs:-?}" "${rate:-?}" "$size" "${cov:-?}" "$new")")
done

printf '\n%-24s %12s %8s %8s %6s %9s\n' target executions exec/s corpus cov findings
printf '%s\n' "${summary[@]}"
[ "$status" -eq 0 ] || echo "findings are in $build/findings/" >&2
exit "$status"
