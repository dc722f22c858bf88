#!/usr/bin/env bash
# Runs a command on a private copy of an installer's laptop on site, against simulated
# Quv4 units (quvsim), each unit in a network namespace of its own.
#
#   site.sh [--quvsim PATH] [--timeout SEC] [--units all|apart|none] [--silent-foreign]
#           [--version-after-update VERSION] -- COMMAND...
#
# Inside a user namespace (no real root needed) it builds:
#   laptop   COMMAND runs here. "wlan" 10.0.0.5/24 holds the default route (via 10.0.0.1);
#            behind it a namespace with that gateway address and no unit. "lan"
#            192.168.1.10/24 has no default route and is cabled to a switch.
#   switch   a namespace with a bridge; every unit's cable ends on it.
#   units    (--units all, the default) each in a namespace of its own, quvsim playing one:
#              192.168.1.250 "Saal"   and 192.168.1.251 "Foyer"   in the laptop's network,
#              192.168.50.209 "Werk"  at a factory address in another network (its
#                                     namespace holds only that address, with an on-link
#                                     default route so that it can answer),
#              192.168.1.250 "Neu"    a second unit at an address already taken.
#            Each unit has a hardware address of its own: Saal 02:00:00:00:01:50, Foyer
#            02:00:00:00:01:51, Werk 02:00:00:00:50:09, Neu 02:00:00:00:01:5e. A unit
#            announces a new one (gratuitous ARP), as a unit does when it is switched on.
#            --units apart: Saal, Foyer and Werk only, each at an address of its own.
#            --units none: the cable leads to the switch alone (the units are off).
#            --silent-foreign: the unit in the other network answers the search only.
#            --version-after-update VERSION: each unit answers with VERSION as its second
#            text once a firmware update is complete (quvsim's option).
# Nothing in any of these namespaces can reach another network.
#
# COMMAND finds in its environment:
#   QUV_SITE_LOGS   a folder with each unit's quvsim log, named after the unit (saal.log, ...)
#   QUV_SITE_STATE  a folder with each unit's quvsim state folder (saal/, ...)
#   QUV_SITE_REPLACE a script: "$QUV_SITE_REPLACE NAME MAC" gives the unit NAME (saal, ...)
#                   the hardware address MAC, as when the unit is swapped for another one
#                   set up with the same name and address
#
# Exit status: COMMAND's; 77 when namespaces or veth pairs cannot be made here (CTest
# reports a skip); 124 when COMMAND ran out of time; 70 when a unit did not come up.
# Every process the script starts it ends by PID.
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
me="$here/$(basename "${BASH_SOURCE[0]}")"
repo="$(cd "$here/../.." && pwd)"

quvsim="${QUVSIM:-$repo/build/quvsim/quvsim}"
timeout_s=300
units="all"
silent_foreign=0
version_after_update=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quvsim) quvsim="$2"; shift 2 ;;
    --timeout) timeout_s="$2"; shift 2 ;;
    --units) units="$2"; shift 2 ;;
    --silent-foreign) silent_foreign=1; shift ;;
    --version-after-update) version_after_update="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "site.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: site.sh [--quvsim PATH] [--timeout SEC] [--units all|apart|none] [--silent-foreign]" \
    "[--version-after-update VERSION] -- COMMAND..." >&2
  exit 2
fi
case "$units" in all|apart|none) ;; *) echo "site.sh: --units all, apart or none" >&2; exit 2 ;; esac
# shellcheck source=processes.sh
. "$here/processes.sh"
require_simulator "$quvsim"

# Stage 1: enter a fresh user and network namespace (the laptop), then run stage 2 there.
if [ "${QUV_SITE_STAGE:-}" != "inner" ]; then
  require_namespaces
  opts=(--quvsim "$quvsim" --timeout "$timeout_s" --units "$units")
  [ "$silent_foreign" = 1 ] && opts+=(--silent-foreign)
  [ -n "$version_after_update" ] && opts+=(--version-after-update "$version_after_update")
  exec env QUV_SITE_STAGE=inner unshare -rn bash "$me" "${opts[@]}" -- "$@"
fi
unset QUV_SITE_STAGE

pids=()
holders=()
cmdpid=""
work="$(mktemp -d "${TMPDIR:-/tmp}/quv-site.XXXXXX")"

cleanup() {
  local rc=$? p
  trap - EXIT TERM INT
  stop_pid "$cmdpid"
  for p in "${pids[@]}"; do stop_pid "$p"; done
  for p in "${holders[@]}"; do stop_pid "$p"; done
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# A namespace for the rest of the run; its holder's PID in last_holder.
namespace() {
  new_namespace $((timeout_s + 120)) || { holders+=("$new_namespace_holder"); echo "site.sh: a namespace did not appear" >&2; exit 70; }
  holders+=("$new_namespace_holder")
  last_holder="$new_namespace_holder"
}

in_ns() { local holder="$1"; shift; nsenter -t "$holder" -n "$@"; }

ip link set lo up
# Loose reverse-path filtering, as a Debian or Ubuntu laptop has it.
echo 2 >/proc/sys/net/ipv4/conf/all/rp_filter 2>/dev/null || true

# Wi-Fi: the default route leads to a gateway namespace with no unit in it.
namespace; wifi="$last_holder"
ip link add wlan type veth peer name wifi0 2>/dev/null || skip "a veth pair cannot be created here"
ip link set wifi0 netns "$wifi"
ip addr add 10.0.0.5/24 dev wlan
ip link set wlan up
in_ns "$wifi" ip link set lo up
in_ns "$wifi" ip addr add 10.0.0.1/24 dev wifi0
in_ns "$wifi" ip link set wifi0 up
ip route add default via 10.0.0.1 dev wlan

# The cable: "lan" to a switch, no gateway.
namespace; switch="$last_holder"
ip link add lan type veth peer name sw0
ip link set sw0 netns "$switch"
ip addr add 192.168.1.10/24 dev lan
ip link set lan up
in_ns "$switch" ip link add br0 type bridge
in_ns "$switch" ip link set sw0 master br0
in_ns "$switch" ip link set sw0 up
in_ns "$switch" ip link set br0 up

mkdir -p "$work/logs" "$work/state"

sim_opts=()
[ -n "$version_after_update" ] && sim_opts+=(--version-after-update "$version_after_update")

# The script a test swaps a unit's hardware address with; each unit adds its line.
replace="$work/replace-unit"
{
  echo '#!/usr/bin/env bash'
  echo '# replace-unit NAME MAC: the unit NAME gets the hardware address MAC.'
  echo 'set -eu'
  echo 'case "$1" in'
} >"$replace"

# One unit: NAME ADDRESS/PREFIX TEXT MAC [quvsim options...]
add_unit() {
  local name="$1" cidr="$2" text="$3" mac="$4"; shift 4
  local address="${cidr%/*}" unit pid
  namespace; unit="$last_holder"
  ip link add "sw-$name" type veth peer name "eth-$name"
  ip link set "sw-$name" netns "$switch"
  ip link set "eth-$name" netns "$unit"
  in_ns "$switch" ip link set "sw-$name" master br0
  in_ns "$switch" ip link set "sw-$name" up
  in_ns "$unit" ip link set lo up
  # A new hardware address is announced at once (gratuitous ARP), as a unit switched on does.
  in_ns "$unit" sh -c 'echo 1 >/proc/sys/net/ipv4/conf/all/arp_notify'
  in_ns "$unit" ip link set "eth-$name" address "$mac"
  echo "  $name) nsenter -t $unit -n ip link set eth-$name address \"\$2\" ;;" >>"$replace"
  in_ns "$unit" ip addr add "$cidr" dev "eth-$name"
  in_ns "$unit" ip link set "eth-$name" up
  in_ns "$unit" ip route add default dev "eth-$name"
  mkdir -p "$work/state/$name"
  # nsenter itself, not a function around it: it becomes quvsim, whose PID is then $!.
  nsenter -t "$unit" -n "$quvsim" --device "$address,$text" "${sim_opts[@]}" "$@" --log "$work/logs/$name.log" \
    --state-dir "$work/state/$name" --ready-file "$work/$name.ready" 2>"$work/$name.err" &
  pid=$!
  pids+=("$pid")
  wait_until_ready "$work/$name.ready" "$pid" && return 0
  echo "site.sh: unit $name did not come up:" >&2
  cat "$work/$name.err" >&2 || true
  exit 70
}

if [ "$units" != none ]; then
  foreign_faults=()
  if [ "$silent_foreign" = 1 ]; then
    foreign_faults=(--drop QUV_DOWNLOAD_ACK --drop QUV_UPLOAD_READY --drop UPD_UPLOAD_READY)
  fi
  add_unit saal 192.168.1.250/24 "Saal,V2.10" 02:00:00:00:01:50
  add_unit foyer 192.168.1.251/24 "Foyer,V2.10" 02:00:00:00:01:51
  add_unit werk 192.168.50.209/24 "Werk,V2.10" 02:00:00:00:50:09 "${foreign_faults[@]}"
  [ "$units" = all ] && add_unit neu 192.168.1.250/24 "Neu,V2.10" 02:00:00:00:01:5e
fi
{
  echo '  *) echo "replace-unit: no unit $1" >&2; exit 2 ;;'
  echo 'esac'
} >>"$replace"
chmod +x "$replace"

export QUV_SITE_LOGS="$work/logs"
export QUV_SITE_STATE="$work/state"
export QUV_SITE_REPLACE="$replace"

run_command "$timeout_s" "$@"
rc="$command_status"
exit "$rc"
