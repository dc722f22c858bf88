#!/bin/sh
# Runs a test program in a network namespace of its own with only loopback up, so that
# nothing a test sends can leave the machine (the tools' factory targets are real private
# addresses). Where no such namespace can be made, the program runs as it is: the tests
# send to loopback addresses only.
if unshare -rn true 2>/dev/null && command -v ip >/dev/null 2>&1; then
    exec unshare -rn sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
echo "isolated.sh: no network namespace available, running without one" >&2
exec "$@"
