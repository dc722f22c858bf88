#!/usr/bin/env bash
# Runs a command in a private network against simulated Quv4 devices.
#
#   run.sh [harness options] [quvsim options] -- COMMAND [ARGS...]
#
# Inside a user namespace (no real root needed) it builds two network namespaces
# joined by a veth pair:
#   tool side    COMMAND runs here: veth "quvtool" with 192.168.1.10/16 and the default
#                route, so a broadcast to 255.255.255.255 leaves through the veth;
#   device side  quvsim, with every device address (/32) on veth "quvdev".
# Nothing in either namespace can reach any other network.
#
# Harness options:
#   --quvsim PATH       the simulator (default $QUVSIM, else build/quvsim/quvsim)
#   --tool-address A    tool side address (default 192.168.1.10)
#   --timeout SEC       end COMMAND after SEC seconds (default 300)
#   --work DIR          keep quvsim's log and state here (default: a temporary folder,
#                       removed at the end)
# Every other option before "--" goes to quvsim (see quvsim --help); with none it plays
# one device at 192.168.1.250. The harness adds --log, --state-dir and --ready-file.
#
# COMMAND finds in its environment:
#   QUVSIM_LOG            quvsim's JSON-lines log
#   QUVSIM_STATE_DIR      quvsim's state folder (ADDR/config.bin, firmware.bin, state.json)
#   QUVSIM_PID            quvsim's process (in the device namespace; SIGUSR1 writes state)
#   QUV_TOOL_ADDRESS      the tool side address
#   QUV_DEVICE_ADDRESSES  the device addresses, blank-separated
#
# Exit status: COMMAND's; 77 when namespaces or a veth pair cannot be made here (CTest
# reports a skip); 124 when COMMAND ran out of time; 70 when quvsim did not come up.
# Every process the harness starts it ends by PID.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
me="$here/$(basename "${BASH_SOURCE[0]}")"
repo="$(cd "$here/../.." && pwd)"

quvsim="${QUVSIM:-$repo/build/quvsim/quvsim}"
tool_address="192.168.1.10"
timeout_s=300
work=""
simargs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quvsim) quvsim="$2"; shift 2 ;;
    --tool-address) tool_address="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --) shift; break ;;
    *) simargs+=("$1"); shift ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: run.sh [--quvsim PATH] [--tool-address A] [--timeout SEC] [--work DIR] [quvsim options] -- COMMAND..." >&2
  exit 2
fi
# shellcheck source=processes.sh
. "$here/processes.sh"
require_simulator "$quvsim"

# Stage 1: enter a fresh user and network namespace, then run stage 2 there.
if [ "${QUV_NETNS_STAGE:-}" != "inner" ]; then
  require_namespaces
  exec env QUV_NETNS_STAGE=inner unshare -rn bash "$me" --quvsim "$quvsim" --tool-address "$tool_address" \
    --timeout "$timeout_s" ${work:+--work "$work"} "${simargs[@]}" -- "$@"
fi
unset QUV_NETNS_STAGE

# Stage 2: inside the tool namespace.
holder=""
simpid=""
cmdpid=""
own_work=0
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quv-netns.XXXXXX")"
  own_work=1
fi
mkdir -p "$work"


cleanup() {
  local rc=$?
  trap - EXIT TERM INT
  stop_pid "$cmdpid"
  stop_pid "$simpid"
  stop_pid "$holder"
  if [ "$own_work" = 1 ]; then rm -rf "$work"; fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The addresses quvsim will bind; this also checks its options before anything starts.
if ! addresses="$("$quvsim" "${simargs[@]}" --print-addresses)"; then
  exit 2
fi
for a in $addresses; do
  if [ "$a" = "$tool_address" ]; then
    echo "run.sh: the tool address $tool_address is also a device address" >&2
    exit 2
  fi
done

ip link set lo up

# The device namespace lives as long as this holder; the harness ends it by PID.
new_namespace $((timeout_s + 120)) && ok=1 || ok=0
holder="$new_namespace_holder"
[ "$ok" = 1 ] || { echo "run.sh: the device namespace did not appear" >&2; exit 70; }

ip link add quvtool type veth peer name quvdev 2>/dev/null || skip "a veth pair cannot be created here"
ip link set quvdev netns "$holder"
ip addr add "$tool_address/16" dev quvtool
ip link set quvtool up
ip route add default dev quvtool

{
  echo "link set lo up"
  echo "link set quvdev up"
  for a in $addresses; do echo "addr add $a/32 dev quvdev"; done
  echo "route add default dev quvdev"
} | nsenter -t "$holder" -n ip -batch -

# One simulator plays every device behind one hardware address. The tool side's neighbour
# table holds it for each device address from the start, as it would once each had been
# reached, so that every run of a tool sees the same table: one hardware address for
# many addresses, which names none of them.
devmac="$(nsenter -t "$holder" -n ip -o link show quvdev | sed -n 's|.*link/ether \([0-9a-f:]*\).*|\1|p')"
[ -n "$devmac" ] && for a in $addresses; do echo "neigh replace $a lladdr $devmac dev quvtool nud permanent"; done \
  | ip -force -batch - 2>/dev/null || true

rm -f "$work/ready"
mkdir -p "$work/state"
nsenter -t "$holder" -n "$quvsim" "${simargs[@]}" --log "$work/quvsim.log" --state-dir "$work/state" \
  --ready-file "$work/ready" 2>"$work/quvsim.err" &
simpid=$!
if ! wait_until_ready "$work/ready" "$simpid"; then
  echo "run.sh: quvsim did not come up:" >&2
  cat "$work/quvsim.err" >&2 || true
  exit 70
fi

export QUVSIM_LOG="$work/quvsim.log"
export QUVSIM_STATE_DIR="$work/state"
export QUVSIM_PID="$simpid"
export QUV_TOOL_ADDRESS="$tool_address"
QUV_DEVICE_ADDRESSES="$(echo $addresses)"
export QUV_DEVICE_ADDRESSES

run_command "$timeout_s" "$@"
rc="$command_status"
if [ "$rc" != 0 ] && [ -s "$work/quvsim.err" ]; then
  echo "run.sh: quvsim said:" >&2
  cat "$work/quvsim.err" >&2
fi
exit "$rc"
