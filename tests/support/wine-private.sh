#!/bin/sh
# Runs COMMAND (Windows programs under Wine, or a program that starts them) with a
# wineserver of its own. Wine's server creates the sockets of every Windows program
# connected to it, in the server's own network namespace: a server shared with a program
# outside this namespace would send from there. A private mount namespace with an empty
# folder for the server's socket makes the first Wine program here start a new server,
# inside this namespace; it is ended when COMMAND ends.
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
    server_dir=/tmp/.wine-$(id -u)
    mkdir -p "$server_dir" && mount -t tmpfs -o mode=700 quv-wine "$server_dir" || exit 77
    wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    # Ended from outside (a harness time-out, the demo closing): the command and every
    # Windows program of this server end with it.
    "$@" 0<&0 &
    child=$!
    trap "kill -TERM \$child 2>/dev/null; \"\$wineserver\" -k 2>/dev/null; exit 143" TERM INT HUP
    wait "$child"
    code=$?
    "$wineserver" -k 2>/dev/null
    exit $code' sh "$@"
