#!/usr/bin/env bash
# Builds the Debian package of the Quv4 tools.
#   packaging/package.sh BUILD_DIR OUT_DIR
# Configures a Release build (without tests) in BUILD_DIR, builds it, runs CPack and leaves
# the .deb in OUT_DIR; the last line printed is the package's path.
# Then checks what it built: the menu entries (desktop-file-validate), the software-centre
# descriptions (appstreamcli validate), the manual pages (man) and the whole package
# (lintian); any error or warning of these fails the run and the package is removed.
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
command -v lintian >/dev/null || fail "lintian is missing (apt-get install lintian)"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (apt-get install appstream)"
command -v desktop-file-validate >/dev/null ||
  fail "desktop-file-validate is missing (apt-get install desktop-file-utils)"
command -v man >/dev/null || fail "man is missing (apt-get install man-db)"

# Debian's build flags (hardening included: stack protector, fortified functions, read-only
# relocations bound at start) and a strip that leaves what dh_strip leaves.
flags() { (cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUV_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_STRIP="$src/packaging/linux/strip.sh"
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
for f in usr/share/doc/quv4-tools/copyright usr/share/doc/quv4-tools/changelog.Debian.gz; do
  grep -q " \./$f\$" <<<"$contents" || fail "$deb lacks /$f"
done
for p in terrava quvflash quvdirect quvctl quvsim; do
  if grep -q " \./usr/bin/$p\$" <<<"$contents"; then
    grep -q " \./usr/share/man/man1/$p\.1\.gz\$" <<<"$contents" || fail "$deb has /usr/bin/$p but no manual page"
  fi
done
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libqt6widgets6' <<<"$depends" ||
  fail "$deb has no computed Qt dependency (Depends: ${depends:-none})"
grep -q 'qt6-translations-l10n' <<<"$depends" ||
  fail "$deb does not depend on Qt's German texts, qt6-translations-l10n (Depends: ${depends:-none})"

# The checks look at the package's own files, unpacked.
unpacked="$build/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
rejected() { rm -f "$deb"; fail "$*; the package is removed"; }

for f in "$unpacked"/usr/share/applications/*.desktop; do
  out="$(desktop-file-validate "$f" 2>&1)" || rejected "desktop-file-validate: $out"
  [ -z "$out" ] || rejected "desktop-file-validate: $out"
done
shopt -s nullglob
metainfo=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
shopt -u nullglob
[ "${#metainfo[@]}" -eq 3 ] || rejected "expected three AppStream files, found ${#metainfo[@]}"
for f in "${metainfo[@]}"; do
  out="$(appstreamcli validate --no-net --pedantic --no-color "$f" 2>&1)" || rejected "appstreamcli: $out"
  if grep -q '^[EWIP]: ' <<<"$out"; then rejected "appstreamcli: $out"; fi
done
for f in "$unpacked"/usr/share/man/man1/*.1.gz; do
  out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$f" 2>&1 >/dev/null)" ||
    rejected "man $(basename "$f"): $out"
  [ -z "$out" ] || rejected "man $(basename "$f"): $out"
done

# Debian's own checker: no error and no warning (informational tags are shown, not fatal).
echo "== lintian $(basename "$deb")"
set +e
report="$(lintian --display-info --tag-display-limit 0 "$deb" 2>&1)"
lintian_status=$?
set -e
[ -z "$report" ] || printf '%s\n' "$report"
if grep -qE '^[EW]: ' <<<"$report" || [ "$lintian_status" -ne 0 ]; then
  rejected "lintian found errors or warnings (exit status $lintian_status)"
fi

echo "Depends: $depends"
echo "$deb"
