#!/usr/bin/env bash
# Runs a test binary with QUV_FAULT_DIR pointing at a 64 KiB tmpfs of its own, in a
# private user, mount and network namespace. Exit 77 (skipped) where namespaces are not allowed.
set -u
if ! unshare -rmn true 2>/dev/null; then
  echo "user and mount namespaces are not available here" >&2
  exit 77
fi
dir="$(mktemp -d)"
trap 'rmdir "$dir" 2>/dev/null' EXIT
unshare -rmn sh -c 'mount -t tmpfs -o size=64k tmpfs "$1" && shift && QUV_FAULT_DIR="$0" exec "$@"' "$dir" "$dir" "$@"
