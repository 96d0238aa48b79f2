#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory of Parvela around wallpaper changes, on a private Xvfb with
# a tray host and the X11 wallpaper backend: once idle before the first
# change, once all changes have ended, and the peak during the changes.
# The pictures are generated 6000 x 4000 JPEGs; each change is asked for as
# a screen saver asks (the trigger file "Parvela.ss", answered on the next
# 5-second tick), which takes the same road as the settings window's button.
# Usage: bench/parvela_change_memory.sh [build-dir] [changes]
set -euo pipefail
build=${1:-build}
changes=${2:-3}
exe="$build/bin/parvela"
gen="$build/bench/compose_bench"
[ -x "$exe" ] && [ -x "$gen" ] || { echo "build parvela and compose_bench first in $build"; exit 1; }

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"; mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
for _ in $(seq 100); do num=$(head -n1 "$work/displayfd" 2>/dev/null || true); [ -n "$num" ] && break; sleep 0.05; done
export DISPLAY=":$num" QT_QPA_PLATFORM=xcb
trayer --edge bottom --align right --widthtype request >/dev/null 2>&1 &
sleep 0.5

pics="$work/pics"; home="$work/home"; mkdir -p "$pics" "$home"
for i in $(seq "$changes"); do "$gen" --generate 6000 4000 "$pics/$i.jpg"; done
printf '[Folders]\r\nNumber=1\r\nFolder0001=%s\r\nFolder1001=1\r\n[Auto]\r\nEnabled=1\r\nMinutes=59\r\n' \
  "$pics" > "$home/Parvela.ini"

PARVELA_HOME="$home" PARVELA_WALLPAPER_BACKEND=x11 "$exe" >/dev/null 2>"$work/log" &
pid=$!
kb() { awk -v k="$1:" '$1 == k {print $2}' /proc/"$pid"/status; }
# Let start-up end and its worker threads expire (30 s).
sleep 40
idle=$(kb VmRSS)
echo 5 > /proc/"$pid"/clear_refs # the peak (VmHWM) counts from here
bmp="$home/FromNET.bmp"
for i in $(seq "$changes"); do
  before=$(stat -c %Y.%s "$bmp" 2>/dev/null || echo none)
  : > "$home/Parvela.ss"
  for _ in $(seq 300); do
    now=$(stat -c %Y.%s "$bmp" 2>/dev/null || echo none)
    [ "$now" != "$before" ] && [ ! -e "$home/Parvela.ss" ] && break
    sleep 0.1
  done
  sleep 2 # the hand-over to the desktop and the end of the change
done
after=$(kb VmRSS)
peak=$(kb VmHWM)
echo "resident before the first change: $((idle / 1024)) MiB ($idle kB)"
echo "resident after $changes changes:     $((after / 1024)) MiB ($after kB)"
echo "peak during the changes:          $((peak / 1024)) MiB ($peak kB)"
kill "$pid"; wait "$pid" 2>/dev/null || true
