#!/bin/sh
# Runs the command in a user and network namespace of its own (only loopback, down), so
# that a program run during the build cannot reach any network; where the system allows
# no such namespace (a package builder's chroot), as it is.
if unshare -rn true 2>/dev/null; then
  exec unshare -rn "$@"
fi
exec "$@"
