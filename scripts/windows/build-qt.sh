#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qt6-base source, once, into a cache outside
# the tree; reused while the Qt version and the options below match.
#   scripts/windows/build-qt.sh CACHE_DIR     prints the installed prefix on its last line
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cache="$1"
jobs="$(nproc 2>/dev/null || echo 2)"

QT_VERSION="$(dpkg-query -W -f='${Version}' qt6-base-dev)"   # e.g. 6.4.2+dfsg-10
QT_UPSTREAM="${QT_VERSION%%+*}"

# Only the modules the tools and their tests need (Core, Gui, Widgets, Network, PrintSupport
# for terrava's printing, Test) and the Windows platform and style plugins. Debian's source lacks the wintab, iaccessible2 and
# sqlite folders: tablet support off (the Windows plugin would need wintab.h), SQL off.
# OpenGL off, and dynamic GL with it (Qt's configure leaves it on and the Windows plugin then
# fails to compile); Direct2D stays on, since Gui builds its DirectWrite font database only
# with it. SSL off and the Schannel plugin with it. Accessibility stays on: Qt 6.4 speaks UI
# Automation on Windows, which does not need the missing iaccessible2 folder.
QT_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_dbus=OFF -DFEATURE_printsupport=ON -DFEATURE_concurrent=OFF
  -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=ON -DFEATURE_ico=ON
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=ON -DFEATURE_accessibility=ON
  -DFEATURE_xml=OFF -DFEATURE_testlib=ON
)
stamp_text="qt ${QT_VERSION}; $(x86_64-w64-mingw32-g++-posix -dumpversion); ${QT_OPTIONS[*]}"
prefix="$cache/qt-${QT_UPSTREAM}-win64"

# Qt's German texts where the Qt for Windows looks for them (its translations folder; the
# .qm files are the same on every system), and Qt's licences and Debian's copyright file
# beside the installed Qt: the zip ships both.
install_extras() {
  mkdir -p "$prefix/translations"
  cp /usr/share/qt6/translations/qtbase_de.qm "$prefix/translations/"
  local qt_src
  qt_src="$(ls -d "$cache/src"/qt6-base-"${QT_UPSTREAM}"* 2>/dev/null | head -n 1)"
  [ -n "$qt_src" ] || return 0
  mkdir -p "$prefix/licences"
  cp "$qt_src"/LICENSES/*.txt "$prefix/licences/"
  cp "$qt_src/debian/copyright" "$prefix/licences/debian-copyright"
}

if [ -f "$prefix/.quv-stamp" ] && [ "$(cat "$prefix/.quv-stamp")" = "$stamp_text" ]; then
  echo "quv windows: Qt ${QT_UPSTREAM} for Windows from the cache ($prefix)" >&2
  install_extras
  echo "$prefix"
  exit 0
fi

echo "quv windows: building Qt ${QT_UPSTREAM} for Windows (about an hour on two cores, once)" >&2
start=$(date +%s)

# Debian's source package through a private source list; the machine's apt configuration
# stays as it is.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial"
{
  for src in /etc/apt/sources.list.d/*.sources; do
    [ -f "$src" ] || continue
    grep -q 'deb.debian.org/debian$\|URIs: .*debian$' "$src" || continue
    sed -e 's/^Types: deb$/Types: deb-src/' "$src"
  done
} > "$apt_dir/sources.list.d/quv-deb-src.sources"
if ! [ -s "$apt_dir/sources.list.d/quv-deb-src.sources" ]; then
  grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' > "$apt_dir/sources.list.d/quv-deb-src.list"
fi
apt_opts=(-o "Dir::Etc::SourceParts=$apt_dir/sources.list.d" -o "Dir::Etc::SourceList=/dev/null" -o "APT::Sandbox::User=root"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
apt-get "${apt_opts[@]}" update -qq

src_dir="$cache/src"
mkdir -p "$src_dir"
if ! [ -d "$src_dir/qt6-base-${QT_UPSTREAM}" ]; then
  (cd "$src_dir" && apt-get "${apt_opts[@]}" source -qq "qt6-base=${QT_VERSION}" >/dev/null)
fi
qt_src="$(ls -d "$src_dir"/qt6-base-"${QT_UPSTREAM}"* | head -n 1)"

build="$cache/qt-build"
rm -rf "$build" "$prefix"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -G Ninja -S "$qt_src" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${launcher[@]}" "${QT_OPTIONS[@]}" > "$cache/qt-configure.log" 2>&1 \
  || { tail -n 40 "$cache/qt-configure.log" >&2; exit 1; }
cmake --build "$build" -j "$jobs" > "$cache/qt-build.log" 2>&1 \
  || { tail -n 40 "$cache/qt-build.log" >&2; exit 1; }
cmake --install "$build" > "$cache/qt-install.log" 2>&1
install_extras
echo "$stamp_text" > "$prefix/.quv-stamp"
rm -rf "$build"
secs=$(( $(date +%s) - start ))
echo "quv windows: Qt for Windows built in $((secs / 60)) min $((secs % 60)) s ($prefix)" >&2
echo "$prefix"
