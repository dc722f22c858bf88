#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody) in user and network namespaces of its
# own with only loopback up, so that file modes bind it even when the caller is root and
# nothing it sends can leave the machine. Where the namespaces cannot be made, the command
# runs as it is (its permission cases then skip themselves; it sends to loopback only).
set -u
export PATH="$PATH:/usr/sbin:/sbin"
if unshare -rn true 2>/dev/null && command -v ip >/dev/null 2>&1 \
  && unshare -rn sh -c 'unshare -U --map-user=65534 --map-group=65534 true' 2>/dev/null; then
  exec unshare -rn sh -c 'ip link set lo up && exec unshare -U --map-user=65534 --map-group=65534 "$@"' sh "$@"
fi
echo "as_unprivileged.sh: no user and network namespace here; running as $(id -un)" >&2
exec "$@"
