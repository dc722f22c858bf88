#!/bin/sh
# Runs COMMAND (Windows programs under Wine, or a program that starts them) with a
# wineserver of its own. Wine's server creates the sockets of every Windows program
# connected to it, in the server's own network namespace: a server shared with a program
# outside this namespace would send from there. The server's socket lives in a folder of
# the temporary folder (/tmp/.wine-UID upstream; Debian's Wine names a random folder in
# TMPDIR and notes its name in the prefix, where every other run reads it). Both are made
# private here: an empty tmpfs of this mount namespace as TMPDIR and on /tmp/.wine-UID, so
# the first Wine program here starts a new server, inside this namespace, and no program
# elsewhere can reach it. The server is ended when COMMAND ends.
#   wine-private.sh COMMAND [ARGS...]
# Exits 77 (a skip for CTest) when no mount namespace can be made.
# Wine's own diagnostics off unless asked for; no prompts for Mono or Gecko.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if ! unshare -m true 2>/dev/null; then
    echo "wine-private.sh: no mount namespace available; not running Wine with a shared server" >&2
    exit 77
fi
exec unshare -m sh -c '
    wine_tmp=$(mktemp -d "${TMPDIR:-/tmp}/quv-wine.XXXXXX") || exit 77
    server_dir=/tmp/.wine-$(id -u)
    mkdir -p "$server_dir" || exit 77
    mount -t tmpfs -o mode=700 quv-wine "$wine_tmp" && mount -t tmpfs -o mode=700 quv-wine "$server_dir" || exit 77
    export TMPDIR="$wine_tmp"
    wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    finish() {
        "$wineserver" -k 2>/dev/null
        "$wineserver" -w 2>/dev/null
        umount "$wine_tmp" 2>/dev/null && rmdir "$wine_tmp"
    }
    # Ended from outside (a harness time-out, the demo closing): the command and every
    # Windows program of this server end with it.
    "$@" 0<&0 &
    child=$!
    trap "kill -TERM \$child 2>/dev/null; finish; exit 143" TERM INT HUP
    wait "$child"
    code=$?
    finish
    exit $code' sh "$@"
