#!/usr/bin/env bash
# Starts one tool against three simulated devices in a private network
# (scripts/netns/run.sh): 192.168.1.250 and 192.168.50.209, the tools' defaults, and
# 192.168.1.251. Nothing leaves that network.
#
#   scripts/demo.sh BUILD_DIR terrava|quvflash|quvdirect
#
# With a display the window opens there and the demo ends when the window is closed. The
# tool reaches the X server through its socket file in /tmp/.X11-unix, which the private
# network does not hide (the abstract socket it would try first lives in the host's
# network namespace). Without a display the tool runs under Xvfb for a few seconds and a
# screenshot is written to ./shots/demo-TOOL.png.
#
# With QUV_DEMO_WINDOWS set to a folder of the Windows zip (unpacked), the tool is that
# folder's TOOL.exe under Wine, with a Wine server of its own inside the private network,
# and the screenshot is ./shots/wine-TOOL.png; QUV_DEMO_SECOND_COPY=1 then starts a second
# copy once the first is up, to show the bind refusal (./shots/wine-TOOL-second.png).
#
# A laptop's screen: QUV_DEMO_SCREEN gives Xvfb's size (default 1920x1200x24),
# QUV_DEMO_WORKAREA the part a task bar leaves ("X,Y,WIDTH,HEIGHT", set as the root
# window's _NET_WORKAREA, which Qt takes for the screen's available area), and
# QT_SCALE_FACTOR=1.5 scales the tool to 150 %. The screenshot is then of the whole
# screen, and a window whose contents scroll is shot a second time scrolled to the end
# (./shots/demo-TOOL-scrolled.png).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: demo.sh BUILD_DIR terrava|quvflash|quvdirect" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
tool="$2"
case "$tool" in terrava|quvflash|quvdirect) ;; *) echo "demo.sh: unknown tool '$tool'" >&2; exit 2 ;; esac

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="$build/$tool/$tool"
quvsim="$build/quvsim/quvsim"
for f in "$bin" "$quvsim"; do
  [ -x "$f" ] || { echo "demo.sh: $f is missing; build first (./quv build)" >&2; exit 2; }
done
command=("$bin")
shot_name="demo-$tool"
second_copy=0
if [ -n "${QUV_DEMO_WINDOWS:-}" ]; then
  exe="$(cd "$QUV_DEMO_WINDOWS" && pwd)/$tool.exe"
  [ -f "$exe" ] || { echo "demo.sh: $exe is missing" >&2; exit 2; }
  shot_name="wine-$tool"
  second_copy="${QUV_DEMO_SECOND_COPY:-0}"
  if [ "$second_copy" = 1 ]; then
    command=(sh "$here/../tests/support/wine-private.sh" sh -c \
      'wine "$1" & first=$!; sleep "$2"; wine "$1"; wait "$first"' sh "$exe" "$(( ${QUV_DEMO_SETTLE:-5} * 2 ))")
  else
    command=(sh "$here/../tests/support/wine-private.sh" wine "$exe")
  fi
fi
devices=(--device "192.168.1.250,4_fold_Quv,V1.00" --device "192.168.50.209,Saal,V2.10"
         --device "192.168.1.251,Foyer,V1.00")

if [ -n "${DISPLAY:-}" ]; then
  echo "demo: $tool with devices at 192.168.1.250, 192.168.50.209, 192.168.1.251; close the window to end"
  exec "$here/netns/run.sh" --quvsim "$quvsim" --timeout 86400 "${devices[@]}" -- "${command[@]}"
fi

# No display: a virtual one, a screenshot, and everything ended by PID.
for cmd in Xvfb import; do
  command -v "$cmd" >/dev/null || { echo "demo.sh: $cmd is not installed (xvfb, imagemagick)" >&2; exit 2; }
done
settle_s="${QUV_DEMO_SETTLE:-5}"
screen="${QUV_DEMO_SCREEN:-1920x1200x24}"
scale="${QT_SCALE_FACTOR:-1}"
# A length of the window's layout in the screen's pixels.
px() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }
tmp="$(mktemp -d "${TMPDIR:-/tmp}/quv-demo.XXXXXX")"
xvfb=""
runpid=""

# shellcheck source=netns/processes.sh
. "$here/netns/processes.sh"
cleanup() {
  local rc=$?
  trap - EXIT TERM INT
  stop_pid "$runpid" 100
  stop_pid "$xvfb" 100
  rm -rf "$tmp"
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Xvfb picks a free display and writes its number to fd 3. It keeps the root window's
# properties (the work area) when its last client goes.
Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.err" &
xvfb=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$tmp/display" ] && break
  alive "$xvfb" || break
  sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
  echo "demo.sh: Xvfb did not start:" >&2
  cat "$tmp/xvfb.err" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
if [ -n "${QUV_DEMO_WORKAREA:-}" ]; then
  command -v xprop >/dev/null || { echo "demo.sh: xprop is not installed (x11-utils)" >&2; exit 2; }
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$QUV_DEMO_WORKAREA"
fi

"$here/netns/run.sh" --quvsim "$quvsim" --timeout $((settle_s * 3 + 60)) "${devices[@]}" -- "${command[@]}" \
  >"$tmp/run.out" 2>&1 &
runpid=$!
sleep "$settle_s"
if ! alive "$runpid"; then
  echo "demo.sh: $tool ended early:" >&2
  cat "$tmp/run.out" >&2
  exit 1
fi

# Show the tool at work where xdotool can drive it: terrava searches and selects a
# device, quvdirect runs its sweep.
window=""
scrolls=0
if command -v xdotool >/dev/null; then
  case "$tool" in
    terrava) title="Quv4 - Konfig" ;;
    quvflash) title="Quv4 - Updater" ;;
    quvdirect) title="Quv4 - UDPDirect" ;;
  esac
  window="$(xdotool search --name "^$title\$" 2>/dev/null | head -n1 || true)"
  if [ -n "$window" ] && [ "$tool" = terrava ]; then
    # The client area is 754 by 646 below the menu bar; "Suchen" spans x 440..753 at y 328.
    # A window too low for the screen scrolls its client area under the menu bar, which
    # then is taken to be 23 high, as with the default font at 100 %.
    height="$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')"
    menu=$((height - $(px 646)))
    if [ "$menu" -lt "$(px 10)" ] || [ "$menu" -gt "$(px 60)" ]; then
      menu="$(px 23)"
      scrolls=1
    fi
    xdotool mousemove --window "$window" "$(px 596)" $((menu + $(px 340))) click 1
    sleep 1.5
    xdotool mousemove --window "$window" "$(px 596)" $((menu + $(px 368))) click 1
    sleep 0.5
  fi
  if [ -n "$window" ] && [ "$tool" = quvdirect ]; then
    # "Start" runs the sweep for a second: the sliders move and every level is sent.
    xdotool mousemove --window "$window" "$(px 61)" "$(px 260)" click 1
    sleep 1.2
  fi
fi
mkdir -p shots
shot="$PWD/shots/$shot_name.png"
if [ -n "$window" ] && [ -z "${QUV_DEMO_SCREEN:-}" ]; then
  import -window "$window" "$shot"
else
  import -window root "$shot"
fi
echo "$shot"
if [ "$scrolls" = 1 ]; then
  # The wheel over the captions left of the fields scrolls the client area to its end.
  xdotool mousemove --window "$window" "$(px 30)" $((menu + $(px 150))) click --repeat 20 --delay 30 5
  sleep 0.5
  import -window root "$PWD/shots/$shot_name-scrolled.png"
  echo "$PWD/shots/$shot_name-scrolled.png"
fi
if [ "$second_copy" = 1 ]; then
  # The second copy comes up once the first has been up for the settle time again.
  sleep $((settle_s + 3))
  import -window root "$PWD/shots/$shot_name-second.png"
  echo "$PWD/shots/$shot_name-second.png"
fi
