#!/usr/bin/env bash
# Builds the Debian package of the Quv4 tools.
#   packaging/package.sh BUILD_DIR OUT_DIR
# Configures a Release build (without tests) in BUILD_DIR, builds it, runs CPack and leaves
# the .deb in OUT_DIR; the last line printed is the package's path.
# QUV_JOBS sets the build's parallel jobs (default 1).
set -euo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: packaging/package.sh BUILD_DIR OUT_DIR" >&2
  exit 2
fi

src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$1" "$2"
build="$(cd "$1" && pwd)"
out="$(cd "$2" && pwd)"
jobs="${QUV_JOBS:-1}"

fail() { echo "package.sh: $*" >&2; exit 1; }

# The package's dependencies are read from the programs by dpkg-shlibdeps.
command -v dpkg-shlibdeps >/dev/null || fail "dpkg-shlibdeps is missing (apt-get install dpkg-dev)"
command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing (apt-get install dpkg)"

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUV_BUILD_TESTS=OFF
[ -f "$build/CPackConfig.cmake" ] ||
  fail "no CPack set-up in $build: CMakeLists.txt must include(packaging/Packaging.cmake)"
cmake --build "$build" -j "$jobs"

stage="$build/cpack"
rm -rf "$stage"
mkdir -p "$stage"
(cd "$build" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage")

shopt -s nullglob
debs=("$stage"/*.deb)
shopt -u nullglob
[ "${#debs[@]}" -eq 1 ] || fail "expected one .deb in $stage, found ${#debs[@]}"
deb="$out/$(basename "${debs[0]}")"
mv -f "${debs[0]}" "$deb"

# What a package without these would be is no use to anyone: stop here rather than hand it on.
contents="$(dpkg-deb -c "$deb")"
for f in usr/bin/terrava usr/bin/quvflash usr/bin/quvdirect \
         usr/share/applications/terrava.desktop usr/share/applications/quvflash.desktop \
         usr/share/applications/quvdirect.desktop usr/share/mime/packages/quv4-tools.xml \
         usr/share/icons/hicolor/scalable/apps/quv4-terrava.svg \
         usr/share/icons/hicolor/scalable/apps/quv4-quvflash.svg \
         usr/share/icons/hicolor/scalable/apps/quv4-quvdirect.svg; do
  grep -q " \./$f\$" <<<"$contents" || fail "$deb lacks /$f"
done
grep -q ' \./usr/bin/quvsim$' <<<"$contents" || echo "package.sh: note: quvsim is not in the package (no quvsim target)" >&2
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libqt6widgets6' <<<"$depends" ||
  fail "$deb has no computed Qt dependency (Depends: ${depends:-none})"

echo "Depends: $depends"
echo "$deb"
