#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Contact sheet of a folder: "tessorin sheet" against ImageMagick's montage
# making the same 5-column sheet, on 50 and 200 generated photo-like 1920x1080
# JPEGs, on 200 noisy ones, and on 50 copies of one 6000x4000 photo. Wall
# time and peak resident memory of each run, measured by /usr/bin/time; the
# two tools alternate, medians shown.
#
#   bench/contactsheet_bench.sh [build-dir] [runs]     (defaults: build, 5)
#
# The pictures are generated once and kept under $BENCH_DIR (default
# /tmp/parvela-sheet-bench); delete that folder to make them anew.
set -euo pipefail

build=${1:-build}
runs=${2:-5}
tessorin="$build/bin/tessorin"
data=${BENCH_DIR:-/tmp/parvela-sheet-bench}
convert=/usr/bin/convert
montage=/usr/bin/montage
timer=/usr/bin/time

for tool in "$tessorin" "$convert" "$montage" "$timer"; do
    [ -x "$tool" ] || { echo "missing: $tool" >&2; exit 2; }
done

# Photo-like pictures (smooth areas, fine grain; about 500 KB each, like the
# wallpapers users collect) or noisy ones (about 1 MB each: the decoder's
# entropy work, which no reduced decode can skip, doubles).
make_hd() { # folder count style
    local dir=$1 count=$2 style=$3
    [ "$(find "$dir" -name '*.jpg' 2>/dev/null | wc -l)" -eq "$count" ] && return
    echo "generating $count $style pictures of 1920x1080 in $dir (once)..." >&2
    rm -rf "$dir" && mkdir -p "$dir"
    seq -w 1 "$count" | xargs -P "$(nproc)" -I{} env style="$style" bash -c '
        n=$((10#{}))
        if [ "$style" = photo ]; then
            '"$convert"' -seed "$n" -size 1920x1080 plasma:fractal -blur 0x1 -attenuate 0.15 +noise Gaussian \
                -quality 90 "'"$dir"'/img_{}.jpg"
        elif [ $((n % 3)) -eq 0 ]; then
            '"$convert"' -seed "$n" -size 1920x1080 gradient:"hsl($((n * 37 % 360)),80%,30%)"-"hsl($((n * 53 % 360)),60%,70%)" \
                -attenuate 0.5 +noise Gaussian -quality 90 "'"$dir"'/IMG_{}.jpg"
        else
            '"$convert"' -seed "$n" -size 1920x1080 plasma:fractal -attenuate 0.3 +noise Gaussian \
                -quality 90 "'"$dir"'/img_{}.jpg"
        fi'
    [ "$(find "$dir" -name '*.jpg' | wc -l)" -eq "$count" ] || { echo "generation failed" >&2; exit 1; }
}

make_photo_set() { # folder count
    local dir=$1 count=$2
    [ "$(find "$dir" -name '*.jpg' 2>/dev/null | wc -l)" -eq "$count" ] && return
    echo "generating a 6000x4000 photo and $count copies in $dir (once)..." >&2
    rm -rf "$dir" && mkdir -p "$dir"
    "$convert" -seed 42 -size 6000x4000 plasma:fractal -blur 0x2 -attenuate 0.3 +noise Gaussian \
        -quality 90 "$dir/photo_000.jpg"
    for i in $(seq -w 1 $((count - 1))); do cp "$dir/photo_000.jpg" "$dir/photo_$(printf %03d "$((10#$i))").jpg"; done
}

mkdir -p "$data"
make_hd "$data/hd200" 200 photo
make_hd "$data/noisy200" 200 noisy
# The first 50 of the same pictures, for memory against count.
if [ "$(find "$data/hd50" -name '*.jpg' 2>/dev/null | wc -l)" -ne 50 ]; then
    rm -rf "$data/hd50" && mkdir -p "$data/hd50"
    ls "$data/hd200" | sort -f | head -50 | while read -r f; do ln "$data/hd200/$f" "$data/hd50/$f"; done
fi
make_photo_set "$data/photo50" 50

out=$(mktemp -d "${TMPDIR:-/tmp}/sheet-out-XXXXXX")
trap 'rm -rf "$out"' EXIT

# One run: prints "wall-seconds peak-KiB cpu-seconds".
measure() {
    "$timer" -f "%e %M %U %S" -o "$out/time" "$@" >/dev/null 2>"$out/stderr" || {
        cat "$out/stderr" >&2; echo "failed: $*" >&2; exit 1; }
    awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$out/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { cut -d' ' -f"$2" "$1" | median; }

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %5s | %8s %8s %8s | %8s %8s %8s | %10s\n' set files "ours s" "cpu s" "MiB" \
    "montage" "cpu s" "MiB" "wall ratio"
for set in hd50 hd200 noisy200 photo50; do
    dir="$data/$set"
    mapfile -t files < <(ls "$dir" | sort -f | sed "s|^|$dir/|")
    : >"$out/ours"
    : >"$out/theirs"
    # Warm the page cache so neither tool pays for the first read.
    cat "${files[@]}" >/dev/null
    for ((r = 0; r < runs; r++)); do
        measure "$tessorin" sheet "$dir" --out "$out/ours.jpg" >>"$out/ours"
        measure "$montage" -define jpeg:size=200x150 "${files[@]}" -tile 5x -geometry 100x75+5+5 \
            -background '#c0c0c0' -quality 85 "$out/montage.jpg" >>"$out/theirs"
    done
    ot=$(column_median "$out/ours" 1); om=$(column_median "$out/ours" 2); oc=$(column_median "$out/ours" 3)
    tt=$(column_median "$out/theirs" 1); tm=$(column_median "$out/theirs" 2); tc=$(column_median "$out/theirs" 3)
    printf '%-8s %5s | %8.2f %8.2f %8.1f | %8.2f %8.2f %8.1f | %10.2f\n' "$set" "${#files[@]}" \
        "$ot" "$oc" "$(echo "$om / 1024" | bc -l)" "$tt" "$tc" "$(echo "$tm / 1024" | bc -l)" \
        "$(echo "$ot / $tt" | bc -l)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(medians of $runs runs; s = wall seconds, cpu = user + system seconds, MiB = peak resident;"
echo " wall ratio = our time / montage's; $(nproc) cores)"
