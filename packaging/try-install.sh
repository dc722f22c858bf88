#!/usr/bin/env bash
# Installs a built package on a clean Debian 12 and starts the configuration program there.
#   packaging/try-install.sh DEB CHROOT_DIR
# Needs root, debootstrap and iproute2. CHROOT_DIR is made with `debootstrap --variant=minbase
# bookworm` when it holds no system yet (give debootstrap's mirror in QUV_DEBIAN_MIRROR to
# use another than its default); each run installs into a fresh copy of it, so the system in
# CHROOT_DIR stays clean. terrava starts offscreen inside a network namespace of its own
# (loopback only), must still be running after QUV_RUN_SECONDS (default 5) and is then ended.
# Exits non-zero on any failure.
set -euo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: packaging/try-install.sh DEB CHROOT_DIR" >&2
  exit 2
fi
fail() { echo "try-install.sh: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, unshare -n)"
[ -f "$1" ] || fail "no package at $1"
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
base="$(mkdir -p "$2" && cd "$2" && pwd)"
seconds="${QUV_RUN_SECONDS:-5}"

if [ ! -x "$base/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || fail "debootstrap is missing (apt-get install debootstrap)"
  timeout 1200 debootstrap --variant=minbase bookworm "$base" ${QUV_DEBIAN_MIRROR:+"$QUV_DEBIAN_MIRROR"}
fi

root="$(mktemp -d "${TMPDIR:-/tmp}/quv-try-install.XXXXXX")"
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  umount "$root/dev" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$base/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

echo "== apt-get install ./$(basename "$deb")"
in_root apt-get update -qq
# Without recommended packages: the computed dependencies alone must be enough.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")"

echo "== installed"
in_root dpkg -s quv4-tools | grep -E '^(Status|Version|Depends):'
for p in terrava quvflash quvdirect; do
  [ -x "$root/usr/bin/$p" ] || fail "/usr/bin/$p is not installed"
done
for p in terrava quvflash quvdirect quvctl quvsim; do
  [ ! -e "$root/usr/bin/$p" ] || [ -f "$root/usr/share/man/man1/$p.1.gz" ] ||
    fail "/usr/bin/$p has no manual page"
done
echo "manual pages: installed"
if command -v desktop-file-validate >/dev/null; then
  for f in "$root"/usr/share/applications/{terrava,quvflash,quvdirect}.desktop; do
    out="$(desktop-file-validate "$f" 2>&1)" && [ -z "$out" ] || fail "$(basename "$f"): $out"
  done
  echo "desktop entries: valid"
fi
if [ -f "$root/usr/share/mime/globs2" ]; then
  grep -q 'application/x-quv4-config:\*\.quv' "$root/usr/share/mime/globs2" ||
    fail "the MIME database does not know *.quv"
  grep -q 'application/x-quv4-firmware:\*\.fir' "$root/usr/share/mime/globs2" ||
    fail "the MIME database does not know *.fir"
  echo "MIME database: *.quv and *.fir known"
fi

echo "== terrava, offscreen, no network but loopback, ${seconds}s"
log="$root/tmp/terrava.log"
unshare -n sh -c '
  ip link set lo up
  chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root QT_QPA_PLATFORM=offscreen \
    /usr/bin/terrava >"$2" 2>&1 &
  pid=$!
  sleep "$3"
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "terrava was running after $3 s (pid $pid), ended"
    exit 0
  fi
  wait "$pid"; rc=$?
  echo "terrava ended by itself (exit $rc) before $3 s"
  exit 1
' sh "$root" "$log" "$seconds" || { cat "$log" >&2; fail "terrava did not keep running"; }
if [ -s "$log" ]; then echo "-- terrava's output:"; cat "$log"; fi
echo "try-install.sh: OK"
