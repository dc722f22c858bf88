#!/usr/bin/env bash
# Benchmarks of the three tools. Each figure is measured beside the best that the same
# link allows (a minimal C program or a bare Qt timer) in the same run, and reported as
# a ratio, so that a busy machine does not decide the result.
#
#   scripts/bench.sh [--quick] [--only NAME]...   NAME: flash, discovery, sweep, startup, parallel, updater,
#                                                 backup (with the report row), ets
#
# Builds in release mode into build-bench/ (the programs with tests off, plus the bench
# programs of bench/), runs every benchmark, prints the table and writes it to
# bench/RESULTS.md with the date, the CPU count and the load (a run with --quick or
# --only writes build-bench/RESULTS-partial.md instead).
#
# Where it runs: every benchmark runs in a network namespace of its own (loopback, and
# veth pairs whose both ends stay inside), the discovery inside the namespace harness
# scripts/netns/run.sh; nothing reaches any other network. Every process started here is
# ended by its PID.
#
# --quick: fewer repetitions and a 3-second sweep, to try the script; not for figures.
#
# Environment: QUV_BENCH_BUILD_DIR (default build-bench), QUV_BENCH_JOBS (default 1),
# QUV_BENCH_CCACHE (default 1: compile through ccache where it is installed; 0: never).
set -euo pipefail
export PATH="$PATH:/usr/sbin:/sbin"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
me="$here/$(basename "${BASH_SOURCE[0]}")"
repo="$(cd "$here/.." && pwd)"
build="${QUV_BENCH_BUILD_DIR:-$repo/build-bench}"

# ---------------------------------------------------------------------------------------
# Helpers for the stages that run inside a namespace.

# shellcheck source=netns/processes.sh
. "$here/netns/processes.sh"

pids=()
stop_started() {
  local pid
  for pid in "${pids[@]}"; do stop_pid "$pid" 30; done
  pids=()
}

# The median of numbers separated by blanks, for the awk programs below: the middle one, or
# the mean of the two middle ones, 0 for none (as bench::median of bench/support/Stats).
awk_median='
    function median(list,   a, n, i, j, t) {
      n = split(list, a, " ")
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
      if (n == 0) return 0
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }'

# A veth pair with both ends in this namespace: gives it an address and a default route
# that lead nowhere, for programs that broadcast at start or want a non-loopback address.
dead_end_link() {
  ip link set lo up
  ip link add quvb0 type veth peer name quvb1
  ip addr add 10.254.0.1/24 dev quvb0
  ip link set quvb0 up
  ip link set quvb1 up
  ip route add default dev quvb0
}

wait_for_file() {
  local i
  for ((i = 0; i < 100; i++)); do [ -s "$1" ] && return 0; sleep 0.05; done
  return 1
}

quiet_qt() {
  export XDG_RUNTIME_DIR="$1/xdg"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# 1. Firmware transfer (inside a namespace).
inner_flash() {
  local work="$1" runs="$2"
  trap stop_started EXIT
  dead_end_link
  quiet_qt "$work"
  "$build/flash_responder" "$work/port" 120 >"$work/responder.out" 2>&1 &
  pids+=($!)
  wait_for_file "$work/port" || { echo "bench: the answerer did not start" >&2; return 1; }
  local tftp_args=() tftpd atftp_bin
  tftpd="$(command -v in.tftpd || echo "$build/tftp/usr/sbin/in.tftpd")"
  atftp_bin="$(command -v atftp || echo "$build/tftp/usr/bin/atftp")"
  if [ "$(id -u)" = 0 ] && [ -x "$tftpd" ] && [ -x "$atftp_bin" ]; then
    # tftpd-hpa drops its privileges to the user given; in a user namespace it cannot.
    LD_LIBRARY_PATH="$build/tftp/usr/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
      "$tftpd" -L -4 -u root -a 127.0.0.1:6969 -s "$work" &
    pids+=($!)
    sleep 0.3
    tftp_args=(--tftp-port 6969 --atftp "$atftp_bin")
  else
    echo "NOTE|TFTP peer row left out: needs atftp and tftpd-hpa installed and real root (tftpd-hpa cannot drop privileges in a user namespace)"
  fi
  local rc=0
  timeout 300 "$build/bench_flash" --port "$(cat "$work/port")" --runs "$runs" --work "$work" "${tftp_args[@]}" || rc=$?
  sleep 0.2
  stop_started
  echo "NOTE|firmware transfer: the answerer counted $(tail -n 1 "$work/responder.out" | sed 's/^responder //')"
  return "$rc"
}

# 3. Sweep pace (inside a namespace).
inner_sweep() {
  local work="$1" seconds="$2"
  ip link set lo up
  quiet_qt "$work"
  timeout $((seconds * 2 + 60)) "$build/bench_sweep" --seconds "$seconds"
}

# 4. Start-up and memory (inside a namespace, under a private X server).
inner_startup() {
  local work="$1" runs="$2"
  trap stop_started EXIT
  dead_end_link
  quiet_qt "$work"
  command -v Xvfb >/dev/null || { echo "NOTE|start-up left out: Xvfb is not installed"; return 0; }
  exec 3>"$work/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  wait_for_file "$work/display" || { echo "bench: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
  export QT_QPA_PLATFORM=xcb
  local programs=("$build/empty_window" "$build/text_window" "$build/product/terrava/terrava" "$build/product/quvflash/quvflash"
                  "$build/product/quvdirect/quvdirect")
  local i p name out
  # One round to warm the caches (fonts, libraries), then the counted rounds, interleaved.
  for ((i = 0; i <= runs; i++)); do
    for p in "${programs[@]}"; do
      name="$(basename "$p")"
      if out="$(timeout 60 "$build/startup_probe" 300 20000 "$p")"; then
        [ "$i" -gt 0 ] && echo "$name $out" >>"$work/startup.txt"
      else
        echo "NOTE|start-up: a run of $name showed no window"
      fi
    done
  done
  stop_started
  awk -v runs="$runs" "$awk_median"'
    {
      for (f = 2; f <= NF; f++) { split($f, kv, "="); v[$1, kv[1]] = v[$1, kv[1]] " " kv[2] }
    }
    END {
      bt = median(v["empty_window", "paint_ms"]); bm = median(v["empty_window", "maxrss_kb"]); bmap = median(v["empty_window", "map_ms"])
      tt = median(v["text_window", "paint_ms"]); tm = median(v["text_window", "maxrss_kb"])
      if (tt > 0 && bt > 0)
        printf "ROW|Start-up: Qt window with one line of text, for comparison (median of %d)|%.1f ms|%.1f ms (empty Qt window)|%.3f|none (shows the cost of text)|-\n", \
          runs, tt, bt, tt / bt
      if (tm > 0 && bm > 0)
        printf "ROW|Memory: Qt window with one line of text, for comparison (median of %d)|%.1f MiB|%.1f MiB (empty Qt window)|%.3f|none (shows the cost of text)|-\n", \
          runs, tm / 1024, bm / 1024, tm / bm
      split("terrava quvflash quvdirect", tools, " ")
      for (k = 1; k <= 3; k++) {
        n = tools[k]
        t = median(v[n, "paint_ms"]); m = median(v[n, "maxrss_kb"]); mp = median(v[n, "map_ms"])
        if (t == 0 || bt == 0) continue
        printf "ROW|Start-up: %s, process start to window drawn (median of %d)|%.1f ms|%.1f ms (empty Qt window)|%.3f|ratio <= 1.3|%s\n", \
          n, runs, t, bt, t / bt, (t / bt <= 1.3 ? "met" : "MISSED")
        printf "ROW|Memory: %s, peak resident set (median of %d)|%.1f MiB|%.1f MiB (empty Qt window)|%.3f|ratio <= 1.3|%s\n", \
          n, runs, m / 1024, bm / 1024, m / bm, (m / bm <= 1.3 ? "met" : "MISSED")
        printf "NOTE|start-up: %s window mapped after %.1f ms (empty window %.1f ms), first drawn after %.1f ms\n", n, mp, bmap, t
        if (tt > 0 && tm > 0)
          printf "NOTE|start-up: %s against the window with one line of text: start-up ratio %.3f, memory ratio %.3f\n", n, t / tt, m / tm
      }
    }' "$work/startup.txt"
}

# 5. Parallel flash (inside the namespace harness, against quvsim's devices).
# Times a whole quvctl run; "time" gives its wall clock and CPU, /proc quvsim's CPU.
sim_cpu_ticks() {
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$QUVSIM_PID/stat" 2>/dev/null || echo 0
}

# flash_run OUT_PREFIX WANT QUVCTL_ARGS...: one timed run; prints "wall_ms user_ms sys_ms sim_ms",
# or returns 1 when quvctl failed or did not report WANT.
flash_run() {
  local out="$1" want="$2"; shift 2
  local quvctl="$build/product/quvctl/quvctl" rc=0 s0 s1 tck
  tck="$(getconf CLK_TCK)"
  s0="$(sim_cpu_ticks)"
  { TIMEFORMAT='%3R %3U %3S'; time timeout 120 "$quvctl" "$@" >"$out.out" 2>"$out.err" || rc=$?; } 2>"$out.time"
  s1="$(sim_cpu_ticks)"
  if [ "$rc" != 0 ] || ! grep -q "^$want von $want Geräten aktualisiert" "$out.out"; then
    echo "bench: quvctl ${*:1:3}... exit $rc:" >&2
    tail -n 5 "$out.out" "$out.err" >&2 || true
    return 1
  fi
  awk -v s="$((s1 - s0))" -v t="$tck" '{ printf "%.1f %.1f %.1f %.1f\n", $1 * 1000, $2 * 1000, $3 * 1000, s * 1000 / t }' "$out.time"
}

# inner_parallel WORK ROUNDS PARALLEL GOAL LABEL: every device of the harness flashed PARALLEL
# at a time against the first one alone, alternating. GOAL is the highest ratio that meets
# the goal, or "-" for a row that only informs; LABEL says what the devices do.
inner_parallel() {
  local work="$1" rounds="$2" parallel="$3" goal="$4" label="$5"
  quiet_qt "$work"
  local devices=($QUV_DEVICE_ADDRESSES)
  local n="${#devices[@]}"
  # A 255-block firmware: the header the updater accepts, then 255 full blocks.
  local fir="$work/bench.fir"
  { printf '\x04\x17\x00\x00\x04\x03\x02\x01\x00\x00\x00\x00'; head -c $((255 * 1024)) /dev/urandom; } >"$fir"
  local name="Parallel flash: $n devices$label, --parallel $parallel, against one device (same run)"
  local goal_text="ratio <= $goal"
  [ "$goal" = "-" ] && goal_text="none (shows what the two cores carry, not the tool)"
  local fail_row="ROW|$name|FAILED|-|-|$goal_text|FAILED"
  # One uncounted run of each to warm the caches, then the counted rounds, alternating
  # which goes first.
  flash_run "$work/warm1" 1 flash "$fir" --no-progress "${devices[0]}" >/dev/null || { echo "$fail_row"; return 1; }
  flash_run "$work/warmN" "$n" flash "$fir" --no-progress --parallel "$parallel" "${devices[@]}" >/dev/null \
    || { echo "$fail_row"; return 1; }
  local r one all
  : >"$work/parallel.txt"
  for ((r = 1; r <= rounds; r++)); do
    if ((r % 2)); then
      one="$(flash_run "$work/one$r" 1 flash "$fir" --no-progress "${devices[0]}")" || { echo "$fail_row"; return 1; }
      all="$(flash_run "$work/all$r" "$n" flash "$fir" --no-progress --parallel "$parallel" "${devices[@]}")" \
        || { echo "$fail_row"; return 1; }
    else
      all="$(flash_run "$work/all$r" "$n" flash "$fir" --no-progress --parallel "$parallel" "${devices[@]}")" \
        || { echo "$fail_row"; return 1; }
      one="$(flash_run "$work/one$r" 1 flash "$fir" --no-progress "${devices[0]}")" || { echo "$fail_row"; return 1; }
    fi
    echo "one $one" >>"$work/parallel.txt"
    echo "all $all" >>"$work/parallel.txt"
    # The per-device durations of the closing table ("0.3 s" style column 3).
    awk '$2 == "erfolgreich" { sub(/,/, ".", $3); print "dev " $3 * 1000 }' "$work/all$r.out" >>"$work/parallel.txt"
  done
  # A bare start of quvctl, for the share of every run that is process start.
  local bare
  bare="$( { TIMEFORMAT='%3R'; time "$build/product/quvctl/quvctl" --help >/dev/null 2>&1; } 2>&1 )"
  awk -v name="$name" -v n="$n" -v p="$parallel" -v rounds="$rounds" -v bare="$bare" -v goal="$goal" \
      -v goal_text="$goal_text" -v tag="parallel flash$label" "$awk_median"'
    $1 == "one" { ow = ow " " $2; ou = ou " " $3 + $4; os = os " " $5 }
    $1 == "all" { aw = aw " " $2; au = au " " $3 + $4; as = as " " $5; rw = rw " " sprintf("%.0f", $2) }
    $1 == "one" { rone = rone " " sprintf("%.0f", $2) }
    $1 == "dev" { dv = dv " " $2 }
    END {
      o = median(ow); a = median(aw)
      if (o <= 0 || a <= 0) { printf "ROW|%s|FAILED|-|-|%s|FAILED\n", name, goal_text; exit }
      verdict = goal == "-" ? "-" : (a / o <= goal + 0 ? "met" : "MISSED")
      printf "ROW|%s (median of %d)|%.0f ms|%.0f ms (one device)|%.3f|%s|%s\n", \
        name, rounds, a, o, a / o, goal_text, verdict
      printf "NOTE|%s: wall ms per round, %d devices:%s; one device:%s; a bare quvctl start (--help) %.0f ms\n", tag, n, rw, rone, bare * 1000
      printf "NOTE|%s: CPU (median) of quvctl %.0f ms for %d devices, %.0f ms for one; of quvsim %.0f ms and %.0f ms\n", \
        tag, median(au), n, median(ou), median(as), median(os)
      printf "NOTE|%s: each device took %.0f ms (median) in the parallel run; %d waves of %d would take %.0f ms at that pace\n", \
        tag, median(dv), int((n + p - 1) / p), p, int((n + p - 1) / p) * median(dv)
    }' "$work/parallel.txt"
}

# 6. Backup (inside the namespace harness): quvctl backup of every device against one
# search and as many sequential downloads by a plain C client, alternating.
inner_backup() {
  local work="$1" rounds="$2"
  quiet_qt "$work"
  local devices=($QUV_DEVICE_ADDRESSES)
  local n="${#devices[@]}" r rc t0 t1 out
  local name="Backup: $n devices, quvctl backup against one search and $n sequential downloads in C (same run)"
  : >"$work/backup.txt"
  for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work/dir"
    rc=0
    t0="$(date +%s%N)"
    timeout 300 "$build/product/quvctl/quvctl" backup "$work/dir" >"$work/backup$r.out" 2>"$work/backup$r.err" || rc=$?
    t1="$(date +%s%N)"
    if [ "$rc" != 0 ] || ! grep -q "^$n von $n Geräten" "$work/backup$r.out"; then
      echo "bench: quvctl backup exit $rc:" >&2; tail -n 5 "$work/backup$r.out" "$work/backup$r.err" >&2 || true
      echo "ROW|$name|FAILED|-|-|ratio <= 1.2|FAILED"; return 1
    fi
    echo "tool $(( (t1 - t0) / 1000 ))" >>"$work/backup.txt"
    # The commissioning report of that backup, as PDF (offline, no network).
    rc=0
    t0="$(date +%s%N)"
    timeout 300 "$build/product/quvctl/quvctl" report "$work/dir" -o "$work/report.pdf" >"$work/report$r.out" 2>"$work/report$r.err" || rc=$?
    t1="$(date +%s%N)"
    if [ "$rc" != 0 ] || ! grep -q ": $n Geräte$" "$work/report$r.out"; then
      echo "bench: quvctl report exit $rc:" >&2; tail -n 5 "$work/report$r.out" "$work/report$r.err" >&2 || true
      echo "ROW|Report: PDF of the $n-device backup against that backup (same run)|FAILED|-|-|ratio <= 1|FAILED"; return 1
    fi
    echo "report $(( (t1 - t0) / 1000 ))" >>"$work/backup.txt"
    out="$(timeout 300 "$build/backup_baseline" "$n" 2000 2000)" || {
      echo "bench: backup_baseline: $out" >&2; echo "ROW|$name|FAILED|-|-|ratio <= 1.2|FAILED"; return 1; }
    echo "base $(echo "$out" | sed 's/^ms=\([0-9.]*\).*/\1/')" >>"$work/backup.txt"
    # Once more into memory (tmpfs): the same backup without the disk's sync of each file,
    # which the safe write needs and the C client does not do.
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then
      local mem
      mem="$(mktemp -d /dev/shm/quv-bench-backup.XXXXXX)"
      rc=0
      t0="$(date +%s%N)"
      timeout 300 "$build/product/quvctl/quvctl" backup "$mem/dir" >/dev/null 2>&1 || rc=$?
      t1="$(date +%s%N)"
      rm -rf "$mem"
      [ "$rc" = 0 ] && echo "memory $(( (t1 - t0) / 1000 ))" >>"$work/backup.txt"
    fi
  done
  awk -v name="$name" -v rounds="$rounds" -v n="$n" "$awk_median"'
    $1 == "tool" { tl = tl " " $2 / 1000 } $1 == "base" { bl = bl " " $2 } $1 == "memory" { ml = ml " " $2 / 1000 }
    $1 == "report" { rl = rl " " $2 / 1000 }
    END {
      t = median(tl); b = median(bl); p = median(rl)
      printf "ROW|%s (median of %d)|%.0f ms|%.0f ms (C client)|%.3f|ratio <= 1.2|%s\n", name, rounds, t, b, t / b, (t / b <= 1.2 ? "met" : "MISSED")
      printf "ROW|Report: PDF of the %d-device backup (quvctl report) against that backup (same run) (median of %d)|%.0f ms|%.0f ms (quvctl backup)|%.3f|ratio <= 1|%s\n", n, rounds, p, t, p / t, (p / t <= 1 ? "met" : "MISSED")
      printf "NOTE|report: wall ms per round:%s (%d units, a page each after the table of units)\n", rl, n
      printf "NOTE|backup: wall ms per round, quvctl:%s; C client:%s (both include the 2000 ms search window)\n", tl, bl
      if (ml != "") {
        m = median(ml)
        printf "NOTE|backup: quvctl into a tmpfs folder (no disk sync per file):%s ms, median %.0f ms, ratio %.3f against the C client; the rest of the difference, %.2f ms per device, is the disk sync that the safe write of each file needs\n", ml, m, m / b, (t - m) / n
      }
    }' "$work/backup.txt"
}

# 7. ETS import (in a namespace of its own): quvctl ets import of an export holding every
# address of main groups 0-15, against a C program that reads the same file and splits it
# into its cells, alternating; both timed as whole processes from start to end.
inner_ets() {
  local work="$1" rounds="$2" r t0 t1 rc
  local name="ETS import: quvctl ets import of an export of 32,768 addresses (main groups 0-15, CSV 1/1) against reading and splitting it in C (same run)"
  "$build/ets_baseline" write "$work/export.csv"
  # A unit named as the export names main group 3's addresses, no address filled yet.
  head -c 218 /dev/zero >"$work/unit.quv"
  printf 'Saal' | dd of="$work/unit.quv" bs=1 seek=17 conv=notrunc status=none
  : >"$work/ets.txt"
  for ((r = 0; r <= rounds; r++)); do
    rc=0
    t0="$(date +%s%N)"
    "$build/product/quvctl/quvctl" ets import "$work/unit.quv" "$work/export.csv" -o "$work/out.quv" >"$work/ets.out" 2>"$work/ets.err" || rc=$?
    t1="$(date +%s%N)"
    if [ "$rc" != 0 ] || ! grep -q "^68 von 68 Feldern zugeordnet" "$work/ets.out"; then
      echo "bench: quvctl ets import exit $rc:" >&2; tail -n 5 "$work/ets.out" "$work/ets.err" >&2 || true
      echo "ROW|$name|FAILED|-|-|ratio <= 3|FAILED"; return 1
    fi
    [ "$r" -gt 0 ] && echo "tool $(( (t1 - t0) / 1000 ))" >>"$work/ets.txt"
    t0="$(date +%s%N)"
    "$build/ets_baseline" read "$work/export.csv" >"$work/base.out" || { echo "ROW|$name|FAILED|-|-|ratio <= 3|FAILED"; return 1; }
    t1="$(date +%s%N)"
    grep -q '^rows=32913 cells=230391 addresses=32768 ' "$work/base.out" || { cat "$work/base.out" >&2; echo "ROW|$name|FAILED|-|-|ratio <= 3|FAILED"; return 1; }
    [ "$r" -gt 0 ] && echo "base $(( (t1 - t0) / 1000 ))" >>"$work/ets.txt"
  done
  awk -v name="$name" -v rounds="$rounds" "$awk_median"'
    $1 == "tool" { tl = tl " " $2 / 1000 } $1 == "base" { bl = bl " " $2 / 1000 }
    END {
      t = median(tl); b = median(bl)
      printf "ROW|%s (median of %d)|%.1f ms|%.1f ms (C reader)|%.3f|ratio <= 3|%s\n", name, rounds, t, b, t / b, (t / b <= 3 ? "met" : "MISSED")
      printf "NOTE|ets: wall ms per run, quvctl ets import:%s; C reader:%s\n", tl, bl
    }' "$work/ets.txt"
}

case "${1:-}" in
  --inner-ets) shift; inner_ets "$@"; exit ;;
  --inner-flash) shift; inner_flash "$@"; exit ;;
  --inner-sweep) shift; inner_sweep "$@"; exit ;;
  --inner-startup) shift; inner_startup "$@"; exit ;;
  --inner-parallel) shift; inner_parallel "$@"; exit ;;
  --inner-backup) shift; inner_backup "$@"; exit ;;
esac

# ---------------------------------------------------------------------------------------
# The run.

quick=0
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; shift ;;
    --only) only+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,20p' "$me" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
wanted() {
  [ "${#only[@]}" -eq 0 ] && return 0
  local o
  for o in "${only[@]}"; do [ "$o" = "$1" ] && return 0; done
  return 1
}

if [ "$quick" = 1 ]; then
  flash_runs=5; sweep_seconds=3; startup_runs=3; discovery_rounds=2; parallel_rounds=1; backup_rounds=1; ets_rounds=3; updater_rounds=1
else
  flash_runs=15; sweep_seconds=10; startup_runs=7; discovery_rounds=5; parallel_rounds=5; backup_rounds=3; ets_rounds=15; updater_rounds=3
fi

# In a network namespace of our own: as root a plain one, otherwise with a user namespace.
if [ "$(id -u)" = 0 ]; then netns=(unshare -n); else netns=(unshare -rn); fi
"${netns[@]}" true 2>/dev/null || { echo "bench.sh: cannot create a network namespace here (${netns[*]})" >&2; exit 77; }

echo "bench: building (release) in $build"
mkdir -p "$build"
launcher=()
if [ "${QUV_BENCH_CCACHE:-1}" = 1 ] && command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$repo/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUV_BUILD_TESTS=OFF "${launcher[@]}" >"$build/bench-configure.log" 2>&1 \
  || { cat "$build/bench-configure.log" >&2; exit 1; }
cmake --build "$build" -j "${QUV_BENCH_JOBS:-1}" >"$build/bench-build.log" 2>&1 || { tail -n 40 "$build/bench-build.log" >&2; exit 1; }

# The TFTP peer: where atftp and tftpd-hpa are not installed, their Debian packages are
# unpacked into the build folder and run from there, so that no TFTP service is set up
# on this machine (installing tftpd-hpa would start one on port 69).
if wanted flash && [ "$(id -u)" = 0 ] && ! { command -v in.tftpd && command -v atftp; } >/dev/null 2>&1 \
   && [ ! -x "$build/tftp/usr/sbin/in.tftpd" ] && command -v apt-get >/dev/null; then
  echo "bench: unpacking atftp and tftpd-hpa into $build/tftp for the TFTP peer row"
  ( mkdir -p "$build/tftp/debs" && cd "$build/tftp/debs" \
    && timeout 120 apt-get download -q atftp tftpd-hpa libwrap0 >/dev/null 2>&1 \
    && for deb in ./*.deb; do dpkg-deb -x "$deb" "$build/tftp"; done ) \
    || echo "bench: could not fetch atftp and tftpd-hpa; the TFTP row is left out" >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quv-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
rows="$work/rows"
: >"$rows"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
failed=()

run_stage() {
  local name="$1"; shift
  echo "bench: $name"
  local rc=0
  "$@" >"$work/$name.out" 2>"$work/$name.err" || rc=$?
  grep -E '^(ROW|NOTE)\|' "$work/$name.out" >>"$rows" || true
  if [ "$rc" != 0 ]; then
    failed+=("$name (exit $rc)")
    echo "bench: $name failed (exit $rc):" >&2
    grep -v -e 'XDG_RUNTIME_DIR' "$work/$name.err" | tail -n 20 >&2 || true
  fi
}

if wanted flash; then
  mkdir -p "$work/flash" && chmod 755 "$work/flash"
  run_stage flash "${netns[@]}" bash "$me" --inner-flash "$work/flash" "$flash_runs"
fi
if wanted discovery; then
  mkdir -p "$work/discovery"
  chmod 700 "$work/discovery"
  run_stage discovery env XDG_RUNTIME_DIR="$work/discovery" "$repo/scripts/netns/run.sh" \
    --quvsim "$build/product/quvsim/quvsim" --timeout 300 --devices 1000 -- \
    "$build/bench_discovery" --devices 1000 --rounds "$discovery_rounds"
  grep -E '^round ' "$work/discovery.err" | sed 's/^/NOTE|discovery: /' >>"$rows" || true
fi
if wanted sweep; then
  mkdir -p "$work/sweep"
  run_stage sweep "${netns[@]}" bash "$me" --inner-sweep "$work/sweep" "$sweep_seconds"
fi
if wanted startup; then
  mkdir -p "$work/startup"
  run_stage startup "${netns[@]}" bash "$me" --inner-startup "$work/startup" "$startup_runs"
fi
if wanted parallel; then
  # Devices that store each block for 5 ms before they acknowledge it, as real units take
  # time: 96 of them 32 at a time are three waves, so at best three times one device.
  mkdir -p "$work/parallel"
  chmod 700 "$work/parallel"
  run_stage parallel env XDG_RUNTIME_DIR="$work/parallel" "$repo/scripts/netns/run.sh" \
    --quvsim "$build/product/quvsim/quvsim" --timeout 900 --devices 96 --first-address 192.168.2.1 --block-time 5 -- \
    bash "$me" --inner-parallel "$work/parallel" "$parallel_rounds" 32 3.3 " storing each block for 5 ms"
  # Devices that acknowledge at once: the run measures how much the two cores carry.
  mkdir -p "$work/parallel-instant"
  chmod 700 "$work/parallel-instant"
  run_stage parallel-instant env XDG_RUNTIME_DIR="$work/parallel-instant" "$repo/scripts/netns/run.sh" \
    --quvsim "$build/product/quvsim/quvsim" --timeout 900 --devices 100 --first-address 192.168.2.1 -- \
    bash "$me" --inner-parallel "$work/parallel-instant" "$parallel_rounds" 16 - ""
fi
if wanted updater; then
  # The updater window: 96 units that store each block for 5 ms, 8 at once, against one.
  mkdir -p "$work/updater"
  chmod 700 "$work/updater"
  run_stage updater env XDG_RUNTIME_DIR="$work/updater" "$repo/scripts/netns/run.sh" \
    --quvsim "$build/product/quvsim/quvsim" --timeout 900 --devices 96 --first-address 192.168.2.1 --block-time 5 -- \
    "$build/bench_updater_batch" --rounds "$updater_rounds" --work "$work/updater"
  grep -E '^round ' "$work/updater.err" | sed 's/^/NOTE|updater batch: /' >>"$rows" || true
fi
if wanted backup; then
  mkdir -p "$work/backup"
  chmod 700 "$work/backup"
  run_stage backup env XDG_RUNTIME_DIR="$work/backup" "$repo/scripts/netns/run.sh" \
    --quvsim "$build/product/quvsim/quvsim" --timeout 900 --devices 1000 -- \
    bash "$me" --inner-backup "$work/backup" "$backup_rounds"
fi
if wanted ets; then
  mkdir -p "$work/ets"
  run_stage ets "${netns[@]}" bash "$me" --inner-ets "$work/ets" "$ets_rounds"
fi
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# ---------------------------------------------------------------------------------------
# The table.

render() {
  echo "# Benchmark results"
  echo
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- CPUs: $(nproc)  ($(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | sed 's/.*: //'))"
  echo "- Load average (1, 5, 15 min): $load_before before, $load_after after"
  echo "- Kernel: $(uname -r); Qt: $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo '?')"
  [ "$quick" = 1 ] && echo "- QUICK RUN (--quick): fewer repetitions, not for figures"
  echo
  echo "Each ratio is the figure divided by its baseline, both measured in this run."
  echo
  echo "| Figure | Value | Baseline (same run) | Ratio | Goal | Result |"
  echo "|---|---|---|---|---|---|"
  awk -F'|' '$1 == "ROW" { printf "| %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7 }' "$rows"
  echo
  if grep -q '^NOTE|' "$rows"; then
    echo "Notes:"
    echo
    awk -F'|' '$1 == "NOTE" { sub(/^NOTE\|/, ""); print "- " $0 }' "$rows"
    echo
  fi
  if [ "${#failed[@]}" -gt 0 ]; then
    echo "Benchmarks that did not run to their end: ${failed[*]}"
    echo
  fi
  echo "How each figure is taken: see bench/README.md."
}

# Only a full run replaces the recorded results.
results="$repo/bench/RESULTS.md"
if [ "$quick" = 1 ] || [ "${#only[@]}" -gt 0 ]; then results="$build/RESULTS-partial.md"; fi
render | tee "$results"
echo "bench: table written to $results"
[ "${#failed[@]}" -eq 0 ]
