#!/usr/bin/env bash
# The Windows build, made and tested on this Linux machine (./quv windows):
#   1. Qt for Windows from Debian's own qt6-base source, built once into the cache
#      (${XDG_CACHE_HOME:-~/.cache}/quv-windows; reused while version and options match);
#      GoogleTest for Windows from the sources of Debian's googletest package, likewise;
#   2. terrava, quvflash, quvdirect, quvctl and their tests cross-built for x86-64 Windows
#      (MinGW-w64, POSIX threads) into build-mingw/;
#   3. the unit and window tests under Wine (offscreen, each in a network namespace of its
#      own with a Wine server of its own), and the end-to-end tests of the three windows
#      and quvctl under Wine in the namespace harness against the Linux build's quvsim;
#   4. out/quv4-tools-VERSION-win64.zip: the four programs with what they need beside them,
#      and out/quv4-tools-VERSION-win64.msi, the installer made from it (msitools' wixl);
#      both signed when a certificate is given (scripts/windows/sign.sh), both checked (their
#      texts, resources and tables), and the MSI installed, upgraded and removed under Wine.
#
#   scripts/windows.sh LINUX_BUILD_DIR [--no-tests]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
linux_build="$(cd "$1" && pwd)"
shift
run_tests=1
[ "${1:-}" = "--no-tests" ] && run_tests=0
jobs="${QUV_JOBS:-$(nproc 2>/dev/null || echo 2)}"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/quv-windows"
build="${QUV_WINDOWS_BUILD_DIR:-$repo/build-mingw}"
mkdir -p "$cache"

qt_prefix="$("$here/windows/build-qt.sh" "$cache" | tail -n 1)"
gtest_prefix="$("$here/windows/build-googletest.sh" "$cache" | tail -n 1)"

echo "quv windows: building the tools for Windows in $build"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
"$qt_prefix/bin/qt-cmake" -G Ninja -S "$repo" -B "$build" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/windows/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
  -DQUV_LINUX_BUILD_DIR="$linux_build" "${launcher[@]}" >"$build.configure.log" 2>&1 \
  || { tail -n 30 "$build.configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs"

# Wine finds the DLLs through WINEPATH: Qt's, the compiler's runtime. One prefix for the
# build, made once (inside a namespace without network, like every Wine run here).
windows_path() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }
gcc_dlls="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
WINEPATH="$(windows_path "$qt_prefix/bin");$(windows_path "$gcc_dlls");$(windows_path /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
export WINEPREFIX="$cache/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "quv windows: making the Wine prefix $WINEPREFIX"
  unshare -rn sh "$repo/tests/support/wine-private.sh" wineboot -i >/dev/null 2>&1 || true
fi
# Wine here has no Windows dialog font: "MS Shell Dlg" falls back to a font in which Qt draws
# no line edit text under Wine. Windows maps it to Tahoma or Segoe UI; here to DejaVu Sans.
unshare -rn sh "$repo/tests/support/wine-private.sh" wine reg add \
  'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
  /v "MS Shell Dlg" /t REG_SZ /d "DejaVu Sans" /f >/dev/null 2>&1 || true

status=0
if [ "$run_tests" = 1 ]; then
  echo "quv windows: the tests under Wine ($(wine --version 2>/dev/null))"
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 300) || status=$?
fi

# The portable zip, and the installer made from it; both checked.
zip="$("$here/windows/pack.sh" "$build" "$qt_prefix" "$repo/out" | tail -n 1)"
msi="$("$here/windows/msi.sh" "$zip" "$repo/out" | tail -n 1)"
"$here/windows/sign.sh" "$msi"
echo "quv windows: checking the zip and the MSI"
python3 "$repo/tests/windows/check_zip.py" "$zip" "$qt_prefix/.quv-stamp" \
  "$(dpkg-query -W -f='${Version}' qt6-base-dev)" || status=1
python3 "$repo/tests/windows/check_msi.py" "$msi" "$zip" "$(basename "$zip" | cut -d- -f3)" || status=1
if [ "$run_tests" = 1 ]; then
  echo "quv windows: the MSI under Wine (install, upgrade, removal)"
  bash "$repo/tests/windows/msi_wine_test.sh" "$msi" "$zip" "$WINEPREFIX" "$here/windows/msi.sh" || status=1
fi
exit "$status"
