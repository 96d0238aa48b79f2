#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up and idle figures of Parvela on a private Xvfb with a tray host:
#   - time from process start to its tray icon docked in the tray host,
#   - time from process start to the end of start-up (window hidden again),
#   - resident memory once idle,
#   - wake-ups per minute while idle (voluntary context switches of all threads).
# Usage: bench/parvela_startup.sh [build-dir] [runs] [idle-seconds]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
idle=${3:-60}
exe="$build/bin/parvela"
[ -x "$exe" ] || { echo "build Parvela first ($exe)"; exit 1; }

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"; mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
exec 3<> "$work/displayfd" 
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
for _ in $(seq 100); do num=$(head -n1 "$work/displayfd" 2>/dev/null || true); [ -n "$num" ] && break; sleep 0.05; done
export DISPLAY=":$num" QT_QPA_PLATFORM=xcb
trayer --edge bottom --align right --widthtype request >/dev/null 2>&1 &
for _ in $(seq 100); do xdotool search --class trayer >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.5

now_ms() { date +%s%3N; }
# The tray icon is the program's small window docked in the tray host.
icon_docked() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 64 ] && return 0
  done
  return 1
}

icon_times=(); ready_times=()
for r in $(seq "$runs"); do
  home="$work/home$r"; mkdir -p "$home"
  log="$work/log$r"; : > "$log"
  t0=$(now_ms)
  # The program says on stderr when its start-up is over.
  QT_LOGGING_RULES="parvela.shell.debug=true" PARVELA_HOME="$home" "$exe" >/dev/null 2>"$log" &
  pid=$!
  ti=""; tr=""
  while [ -z "$ti" ] || [ -z "$tr" ]; do
    t=$(now_ms)
    if [ -z "$ti" ] && icon_docked "$pid"; then ti=$((t - t0)); fi
    if [ -z "$tr" ] && grep -q "start-up finished" "$log"; then tr=$((t - t0)); fi
    [ $((t - t0)) -gt 20000 ] && { echo "run $r: start-up did not finish"; break; }
    sleep 0.002
  done
  icon_times+=("$ti"); ready_times+=("$tr")
  if [ "$r" -lt "$runs" ]; then kill "$pid"; wait "$pid" 2>/dev/null || true; fi
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "runs: $runs"
echo "start to tray icon (ms): ${icon_times[*]}  median $(median "${icon_times[@]}")"
echo "start to start-up done (ms): ${ready_times[*]}  median $(median "${ready_times[@]}")"

switches() { cat /proc/"$pid"/task/*/status | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'; }
# Let worker threads that expire when idle (30 s) go first.
sleep 40
rss=$(awk '/^VmRSS/ {print $2}' /proc/"$pid"/status)
s0=$(switches); sleep "$idle"; s1=$(switches)
echo "idle resident memory: $((rss / 1024)) MiB ($rss kB)"
echo "idle wake-ups per minute: $(( (s1 - s0) * 60 / idle )) (over ${idle} s, all threads)"
kill "$pid"; wait "$pid" 2>/dev/null || true
