# Process and namespace helpers of the scripts that build private networks; sourced, not run.

# True while the process exists and is not a zombie waiting to be reaped.
alive() {
  [ -r "/proc/$1/stat" ] || return 1
  local state
  state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)"
  [ -n "$state" ] && [ "$state" != "Z" ]
}

# Ends a child by PID: SIGTERM, up to TENTHS tenths of a second (default 50), then
# SIGKILL; always reaped.
stop_pid() {
  local pid="$1" tenths="${2:-50}" i
  [ -n "$pid" ] || return 0
  if alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < tenths; i++)); do alive "$pid" || break; sleep 0.1; done
    alive "$pid" && kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

# Starts a network namespace kept alive by a sleeping holder for SECONDS and waits until
# it differs from this one; the holder's PID is left in new_namespace_holder. Returns 1
# when the namespace did not appear.
new_namespace() {
  local seconds="$1" own ns i
  unshare -n sleep "$seconds" &
  new_namespace_holder=$!
  own="$(readlink /proc/self/ns/net)"
  for ((i = 0; i < 50; i++)); do
    ns="$(readlink "/proc/$new_namespace_holder/ns/net" 2>/dev/null || true)"
    [ -n "$ns" ] && [ "$ns" != "$own" ] && return 0
    sleep 0.1
  done
  return 1
}

# Ends the script with exit status 77 (CTest reports a skip) and the reason.
skip() {
  echo "$(basename "$0"): SKIP: $*" >&2
  exit 77
}

# Skips unless user and network namespaces and the tools to fill them are at hand.
require_namespaces() {
  command -v unshare >/dev/null || skip "unshare is not installed"
  command -v nsenter >/dev/null || skip "nsenter is not installed"
  command -v ip >/dev/null || skip "ip (iproute2) is not installed"
  unshare -rn true 2>/dev/null || skip "user and network namespaces cannot be created here (unshare -rn)"
}

# Stops the script unless the simulator at PATH can be run.
require_simulator() {
  [ -x "$1" ] && return 0
  echo "$(basename "$0"): no simulator at $1 (build the quvsim target or give --quvsim)" >&2
  exit 2
}

# Waits up to 15 s until quvsim (PID) has written its ready FILE; false when it did not.
wait_until_ready() {
  local file="$1" pid="$2" i
  for ((i = 0; i < 300; i++)); do
    [ -s "$file" ] && return 0
    alive "$pid" || break
    sleep 0.05
  done
  [ -s "$file" ]
}

# Runs COMMAND for at most SECONDS, in the background so that a TERM to the script runs
# its cleanup at once (the PID is in cmdpid meanwhile); its exit status in command_status.
run_command() {
  local seconds="$1"
  shift
  timeout --kill-after=5 "$seconds" "$@" &
  cmdpid=$!
  set +e
  wait "$cmdpid"
  command_status=$?
  set -e
  cmdpid=""
  if [ "$command_status" = 124 ]; then echo "$(basename "$0"): COMMAND ran out of time after ${seconds}s" >&2; fi
}
