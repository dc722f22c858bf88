#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer (gcc, the
# QUV_SANITIZE option) into build-asan/ and runs the unit and window tests there once.
# The namespace tests (label e2e) are left out unless --with-e2e is given.
#
#   scripts/sanitize.sh [--with-e2e]
#
# Environment: QUV_ASAN_BUILD (build folder), QUV_SANITIZE_JOBS (build and test jobs,
# default: the number of cores). Prints how long the build and the run took.
# Exit status: ctest's (non-zero when a test failed or a sanitizer reported).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
build="${QUV_ASAN_BUILD:-$repo/build-asan}"
jobs="${QUV_SANITIZE_JOBS:-${QUV_JOBS:-$(nproc 2>/dev/null || echo 2)}}"
exclude=(-LE e2e)
[ "${1:-}" = "--with-e2e" ] && exclude=()

start=$(date +%s)
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
(cd "$repo" && cmake --preset linux-asan -B "$build" "${launcher[@]}" >/dev/null)
cmake --build "$build" -j "$jobs"
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
# Leaks count; a sanitizer report fails the test that caused it. LeakSanitizer stops the
# threads with ptrace: where a sandbox forbids that, it cannot run at all, and the run goes
# on without the leak check rather than fail every test.
leaks=1
probe="$build/tests/common/common_tests"
if [ -x "$probe" ] && ! ASAN_OPTIONS=detect_leaks=1 "$probe" --gtest_filter='ErrorBoxText.*' >/dev/null 2>"$build/lsan-probe.txt" \
   && grep -q "LeakSanitizer has encountered a fatal error" "$build/lsan-probe.txt"; then
  echo "sanitize.sh: LeakSanitizer cannot run here; leaks are not checked in this run" >&2
  leaks=0
fi
export ASAN_OPTIONS="detect_leaks=$leaks:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$repo/scripts/lsan.supp:print_suppressions=0"
set +e
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 "${exclude[@]}")
rc=$?
set -e
done_=$(date +%s)
echo "sanitize.sh: build $((built - start)) s, tests $((done_ - built)) s, $jobs jobs, ctest exit $rc"
exit "$rc"
