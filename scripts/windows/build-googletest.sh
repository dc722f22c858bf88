#!/usr/bin/env bash
# Builds GoogleTest for 64-bit Windows from the sources Debian's googletest package ships,
# once, into the cache. Prints the installed prefix on its last line.
#   scripts/windows/build-googletest.sh CACHE_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache="$1"
version="$(dpkg-query -W -f='${Version}' googletest)"
stamp_text="googletest ${version}; $(x86_64-w64-mingw32-g++-posix -dumpversion)"
prefix="$cache/googletest-win64"
if [ -f "$prefix/.quv-stamp" ] && [ "$(cat "$prefix/.quv-stamp")" = "$stamp_text" ]; then
  echo "$prefix"
  exit 0
fi
echo "quv windows: building GoogleTest ${version} for Windows" >&2
build="$cache/googletest-build"
rm -rf "$build" "$prefix"
cmake -G Ninja -S /usr/src/googletest -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build "$build" >/dev/null
cmake --install "$build" >/dev/null
echo "$stamp_text" > "$prefix/.quv-stamp"
rm -rf "$build"
echo "$prefix"
