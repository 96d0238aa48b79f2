#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Time from the request to the new wallpaper on screen, in a real headless
# sway (one 1920 x 1080 output), for a 6000 x 4000 photo: "on screen" is the
# first screenshot (`grim`, one pixel at the centre) that shows it. In turns:
#   parvela-swaybg  `parvela --change` through Parvela's own swaybg
#   parvela-sway    `parvela --change` through `swaymsg output * bg`
#   swaybg-by-hand  `swaybg -i PHOTO -m fill` started by hand (the previous
#                   one ended once the new one shows)
# The photos alternate between a red and a blue one so that each change can
# be seen. Prints each run, the medians and each road's ratio to the hand.
#   bench/wayland_wallpaper_bench.sh [build-dir] [runs]
# BENCH_ROADS="ROAD ..." times only those; KEEP_BENCH_DIR=1 keeps the work folder.
# sway refuses to run as root: as root the session runs as "nobody".
set -euo pipefail
build=${1:-build}
runs=${2:-5}
exe="$build/bin/parvela"
[ -x "$exe" ] || { echo "wayland_wallpaper_bench: build parvela first ($exe)" >&2; exit 1; }
exe=$(cd "$(dirname "$exe")" && pwd)/parvela
for tool in sway swaybg grim swaymsg convert bc; do
  command -v "$tool" >/dev/null || { echo "wayland_wallpaper_bench: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wayland_wallpaper_bench-XXXXXX")
chmod 755 "$work"
runas=()
if [ "$(id -u)" = 0 ]; then
  runas=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
sway_pid=
cleanup() {
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  pkill_ours
  [ -n "${KEEP_BENCH_DIR:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
# Only the swaybg processes showing files of this run are ended.
pkill_ours() {
  local p
  for p in $(pgrep -x swaybg || true); do
    { tr '\0' ' ' <"/proc/$p/cmdline" | grep -q "$work/" && kill "$p"; } 2>/dev/null
  done
  return 0
}
trap cleanup EXIT

mkdir -p "$work/run" "$work/red" "$work/blue" "$work/home/desktop"
chmod 700 "$work/run"
# Photo-like: noise over the colour, so the JPEG is of a photo's size.
convert -size 6000x4000 xc:'rgb(200,40,40)' -attenuate 0.4 +noise Gaussian -quality 90 "$work/red/photo.jpg"
convert -size 6000x4000 xc:'rgb(40,60,200)' -attenuate 0.4 +noise Gaussian -quality 90 "$work/blue/photo.jpg"
echo 'output HEADLESS-1 mode 1920x1080 position 0 0' >"$work/sway.conf"
[ ${#runas[@]} -gt 0 ] && chown -R nobody:nogroup "$work"

export XDG_RUNTIME_DIR="$work/run" HOME="$work"
unset DISPLAY SWAYSOCK WAYLAND_DISPLAY PARVELA_WALLPAPER_BACKEND XDG_CURRENT_DESKTOP
export XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland PARVELA_HOME="$work/home"
# Each measurement has a sway of its own, so that no background program of
# one road lies over the next road's.
start_sway() {
  rm -f "$work"/run/sway-ipc.* "$work"/run/wayland-*
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
    "${runas[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  sway_pid=$!
  local sock=
  for _ in $(seq 100); do
    sock=$(ls "$work/run" | grep -m1 '^sway-ipc' || true)
    [ -n "$sock" ] && [ -S "$work/run/wayland-1" ] && break
    sleep 0.1
  done
  [ -n "$sock" ] || { echo "sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1; }
  export SWAYSOCK="$work/run/$sock" WAYLAND_DISPLAY=wayland-1
}
stop_sway() {
  kill "$sway_pid" 2>/dev/null
  wait "$sway_pid" 2>/dev/null || true
  sway_pid=
  pkill_ours
  hand_pid=
}

now_ms() { date +%s%3N; }
# "red" or "blue": what the centre of the output shows now.
centre() {
  "${runas[@]}" grim -g '960,540 1x1' -t ppm - 2>/dev/null | tail -c 3 | od -An -tu1 |
    awk '{ if ($1 > 150 && $3 < 120) print "red"; else if ($3 > 150 && $1 < 120) print "blue"; else print "other" }'
}
shows() {
  local until=$(( $(now_ms) + 30000 ))
  while [ "$(now_ms)" -lt "$until" ]; do
    [ "$(centre)" = "$1" ] && return 0
  done
  echo "wayland_wallpaper_bench: $1 never showed (the centre is $(centre))" >&2
  return 1
}
settings() {
  printf '[Folders]\r\nNumber=1\r\nFolder0001=%s\r\nFolder1001=1\r\n[Mode]\r\nDesktopMode=2\r\n' \
    "$work/$1" >"$work/home/Parvela.ini"
  [ ${#runas[@]} -gt 0 ] && chown nobody:nogroup "$work/home/Parvela.ini"
  return 0
}
parvela_change() { # backend colour
  settings "$2"
  PARVELA_WALLPAPER_BACKEND=$1 "${runas[@]}" "$exe" --change >>"$work/parvela.log" 2>&1
  shows "$2"
}
hand_pid=
# As a user would: the old one ended, the new one started. (An older swaybg's
# surface stays above a newer one's, so the new one shows only then.)
by_hand() { # colour
  [ -n "$hand_pid" ] && kill "$hand_pid" 2>/dev/null
  "${runas[@]}" swaybg -i "$work/$1/photo.jpg" -m fill >/dev/null 2>&1 &
  hand_pid=$!
  shows "$1"
}
elapsed=0
timed() { # command...
  local t0; t0=$(now_ms); "$@" >/dev/null; elapsed=$(( $(now_ms) - t0 ))
}

roads=(${BENCH_ROADS:-parvela-swaybg parvela-sway swaybg-by-hand})
run_road() { # road colour
  case $1 in
    parvela-swaybg) timed parvela_change swaybg "$2" ;;
    parvela-sway) timed parvela_change sway "$2" ;;
    swaybg-by-hand) timed by_hand "$2" ;;
  esac
}
# Each road needs the other colour on screen before it starts.
other() { [ "$1" = red ] && echo blue || echo red; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg); photo $(stat -c %s "$work/red/photo.jpg") bytes, 6000 x 4000"
declare -A times
for r in $(seq "$runs"); do
  colour=$([ $((r % 2)) = 0 ] && echo red || echo blue)
  line="run $r:"
  for road in "${roads[@]}"; do
    start_sway
    run_road "$road" "$(other "$colour")"
    run_road "$road" "$colour"
    t=$elapsed
    stop_sway
    times[$road]+="$t "
    line+=$(printf '  %s %5d ms' "$road" "$t")
  done
  echo "$line"
done
median() { printf '%s\n' $1 | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
hand=$(median "${times[swaybg-by-hand]:-0}")
for road in "${roads[@]}"; do
  m=$(median "${times[$road]}")
  printf 'median %-15s %5d ms  ratio to swaybg by hand %.2f\n' "$road" "$m" "$(echo "$m / $hand" | bc -l)"
done
if [ -n "${times[parvela-swaybg]:-}" ] && [ -n "${times[parvela-sway]:-}" ]; then
  printf 'ratio parvela-swaybg / parvela-sway %.2f\n' \
    "$(echo "$(median "${times[parvela-swaybg]}") / $(median "${times[parvela-sway]}")" | bc -l)"
fi
