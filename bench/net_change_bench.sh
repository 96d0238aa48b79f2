#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A wallpaper change from the internet against its floor, in turns: Parvela's
# net change of a 6000 x 4000 JPEG served from 127.0.0.1 (download into
# memory, "FromNET.jpg", decode, compose for 1920 x 1080, "FromNET.bmp"),
# and `curl -s -o` of the same address followed by the local compose of the
# downloaded file. Prints each run and the medians.
#   bench/net_change_bench.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
for tool in curl python3; do
  command -v "$tool" >/dev/null || { echo "net_change_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$build/bench/net_change_bench" ] && [ -x "$build/bench/compose_bench" ] || {
  echo "net_change_bench: build the net_change_bench and compose_bench targets in $build" >&2
  exit 1
}
build=$(cd "$build" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/net_change_bench-XXXXXX")
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/www" "$work/home"
"$build/bench/compose_bench" --generate 6000 4000 "$work/www/photo.jpg"
cat >"$work/screen.json" <<'JSON'
{"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
export QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >/dev/null 2>&1 &
server=$!
url="http://127.0.0.1:$port/photo.jpg"
for _ in $(seq 50); do curl -s -o /dev/null "$url" && break; sleep 0.1; done

ours() { "$build/bench/net_change_bench" "$url" "$work/home"; }
floor() {
  curl -s -o "$work/floor.jpg" "$url" &&
    "$build/bench/compose_bench" --compose "$work/floor.jpg" 1920 1080 drawn "$work/floor.bmp"
}
ms() { echo $(( ($2 - $1) / 1000000 )); }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $(stat -c %s "$work/www/photo.jpg") bytes served"
ours; floor # warm the caches
a=(); b=()
for i in $(seq "$runs"); do
  t0=$(date +%s%N); ours; t1=$(date +%s%N); floor; t2=$(date +%s%N)
  a+=("$(ms "$t0" "$t1")"); b+=("$(ms "$t1" "$t2")")
  printf 'run %d: net change %4d ms   curl + compose %4d ms   ratio %.2f\n' "$i" "${a[-1]}" "${b[-1]}" \
    "$(echo "${a[-1]} / ${b[-1]}" | bc -l)"
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ma=$(median "${a[@]}"); mb=$(median "${b[@]}")
printf 'median: net change %d ms, curl + compose %d ms, ratio %.2f\n' "$ma" "$mb" "$(echo "$ma / $mb" | bc -l)"
cmp -s "$work/home/FromNET.jpg" "$work/www/photo.jpg" && echo "FromNET.jpg holds the served bytes"
