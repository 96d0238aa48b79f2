#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak run: many wallpaper changes in one Parvela, to see that nothing piles up.
# Parvela runs on a private Xvfb (1920x1080x24) with trayer as tray host and
# the X11 root-window backend; each change is asked for with `parvela
# --change` and waited for (`parvela --status` no longer says "under way")
# before the next. Every INTERVAL changes it samples
#   - Parvela's resident memory (VmRSS) and its threads,
#   - its open file descriptors (/proc/PID/fd),
#   - the X server's pixmaps: those of Parvela's own client, and those of all
#     clients together (the root pixmap lives in a retained client of its own:
#     each change must free the previous one, so the total stays put),
# into OUT/soak.csv, each change's time and picture into OUT/changes.csv, and
# draws OUT/soak.png with gnuplot; the summary goes to OUT/summary.txt.
#
# Usage: bench/soak.sh [-n CHANGES] [-i INTERVAL] [-o OUT] [-b BUILD] [-p PICTURES] [-r]
#   -n  wallpaper changes (default 500)
#   -i  changes between samples (default 25)
#   -o  output folder (default bench/soak)
#   -b  build folder holding bin/parvela (default build)
#   -p  folder of the generated pictures, made once and kept
#       (default ${TMPDIR:-/tmp}/parvela-soak-pictures)
#   -r  only redraw the plot and the summary from OUT's CSV files
# Needs Xvfb, trayer, xrestop, xprop, ImageMagick's convert and gnuplot.
set -euo pipefail

changes=500
interval=25
out=bench/soak
build=build
pics=${TMPDIR:-/tmp}/parvela-soak-pictures
replot=0
while getopts 'n:i:o:b:p:rh' opt; do
  case $opt in
    n) changes=$OPTARG ;;
    i) interval=$OPTARG ;;
    o) out=$OPTARG ;;
    b) build=$OPTARG ;;
    p) pics=$OPTARG ;;
    r) replot=1 ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
done
[[ $changes =~ ^[1-9][0-9]*$ && $interval =~ ^[1-9][0-9]*$ ]] || {
  echo "soak: -n and -i take positive numbers" >&2; exit 2; }

# --- the plot and the summary, from the two CSV files in $out.
report() {
  local csv="$out/soak.csv" log="$out/changes.csv" n npics
  n=$(tail -n1 "$csv" | cut -d, -f1)
  npics=$(tail -n +2 "$log" | cut -d, -f4 | sort -u | wc -l)
  gnuplot <<GNUPLOT
set terminal pngcairo size 900,900 font "sans,10"
set output "$out/soak.png"
set datafile separator ","
set key bottom right opaque box
set grid
set offsets 0, 0, graph 0.15, 0
set yrange [0:*]
set xrange [0:*]
set multiplot layout 3,1 title "Parvela soak: $n wallpaper changes ($npics different pictures, X11 root window, 1920x1080)"
set ylabel "resident memory (MiB)"
plot "$csv" using 1:4 with linespoints pt 7 ps 0.6 title "VmRSS"
set ylabel "count"
plot "$csv" using 1:5 with linespoints pt 7 ps 0.6 title "open file descriptors", \
     "" using 1:6 with linespoints pt 5 ps 0.6 title "threads"
set xlabel "wallpaper change"
set ylabel "X pixmaps"
plot "$csv" using 1:9 with linespoints pt 7 ps 0.6 title "all clients (the retained root pixmap and trayer's included)", \
     "" using 1:7 with linespoints pt 5 ps 0.6 title "Parvela's own client"
unset multiplot
GNUPLOT
  # The reference is the first sample at or after change 50 (the warm-up).
  local median
  median=$(tail -n +2 "$log" | cut -d, -f2 | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  awk -F, -v log_file="$log" -v median="$median" '
    FNR == 1 { next }
    FILENAME == log_file { c++; sum += $2; if ($3 == 0) fails++; next }
    { lr = $3; lc = $1
      if (!w && $1 >= 50) { w = 1; wr = $3; wc = $1 }
      if ($1 == 0) { f0 = $5; p0 = $7; s0 = $9; next } # before the first change: no root pixmap yet
      if (!seen++) { fmin = fmax = $5; pmin = pmax = $7; smin = smax = $9 }
      fmin = $5 < fmin ? $5 : fmin; fmax = $5 > fmax ? $5 : fmax
      pmin = $7 < pmin ? $7 : pmin; pmax = $7 > pmax ? $7 : pmax
      smin = $9 < smin ? $9 : smin; smax = $9 > smax ? $9 : smax }
    END {
      if (!w) { wr = lr; wc = lc }
      printf "RSS after warm-up (change %d): %.1f MiB; at the end (change %d): %.1f MiB; growth %+.2f MB\n",
        wc, wr / 1024, lc, lr / 1024, (lr - wr) * 1024 / 1e6
      printf "from the first sample after a change on: file descriptors min %d, max %d; X pixmaps of Parvela'"'"'s client min %d, max %d, of all clients min %d, max %d\n",
        fmin, fmax, pmin, pmax, smin, smax
      printf "before the first change: file descriptors %d; X pixmaps of Parvela'"'"'s client %d, of all clients %d\n", f0, p0, s0
      printf "changes: %d, %d of them left the root pixmap as it was; %.0f ms a change on average, median %d ms\n",
        c, fails + 0, sum / c, median
    }' "$log" "$csv" | tee "$out/summary.txt"
}
[ "$replot" = 1 ] && { report; exit 0; }

exe="$build/bin/parvela"
[ -x "$exe" ] || { echo "soak: build parvela first ($exe)" >&2; exit 1; }
for tool in Xvfb trayer xrestop xprop convert gnuplot; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing" >&2; exit 1; }
done
exe=$(cd "$(dirname "$exe")" && pwd)/parvela
mkdir -p "$out" "$pics"

# --- the pictures: every kind the folder walk lists (.jpg, .bmp, .gif; it
# passes over .png), landscape and portrait, small to 4000 x 3000.
picture() { # NAME WIDTHxHEIGHT [convert options before the name]
  local name=$1 size=$2; shift 2
  [ -s "$pics/$name" ] && return
  convert -size "$size" -seed "${#name}${size//[!0-9]/}" plasma:fractal "$@" "$pics/.$name"
  mv "$pics/.$name" "$pics/$name"
}
make_pictures() {
  picture l0640x0480.jpg 640x480
  picture l0800x0600.jpg 800x600 -quality 70
  picture l1024x0768.jpg 1024x768
  picture l1280x0720.jpg 1280x720 -interlace JPEG   # progressive
  picture l1600x1200.jpg 1600x1200
  picture l1920x1080.jpg 1920x1080 -quality 95
  picture l2560x1440.jpg 2560x1440
  picture l3264x2448.jpg 3264x2448
  picture l3840x1080.jpg 3840x1080                  # a panorama
  picture l4000x3000a.jpg 4000x3000
  picture l4000x3000b.jpg 4000x3000 -interlace JPEG
  picture p0480x0640.jpg 480x640
  picture p0768x1024.jpg 768x1024 -colorspace Gray  # one component
  picture p1080x1920.jpg 1080x1920
  picture p2448x3264.jpg 2448x3264
  picture p3000x4000.jpg 3000x4000
  picture r4000x3000.jpg 4000x3000 -orient RightTop # stored landscape, shown portrait
  picture s0100x0100.jpg 100x100
  picture l0800x0600.bmp 800x600
  picture l1920x1080.bmp 1920x1080
  picture p1200x1600.bmp 1200x1600
  picture l4000x3000.bmp 4000x3000
  picture s0064x0064.bmp 64x64
  picture l0320x0240.gif 320x240
  picture l0640x0480.gif 640x480
  picture p0500x0800.gif 500x800
  picture l1920x1080.gif 1920x1080
  picture l2000x1500.gif 2000x1500
  picture p1500x2000.gif 1500x2000
  if [ ! -s "$pics/a0800x0600.gif" ]; then # three frames
    convert -delay 50 -size 800x600 -seed 1 plasma:fractal -seed 2 plasma:fractal \
      -seed 3 plasma:fractal -loop 0 "$pics/.a0800x0600.gif"
    mv "$pics/.a0800x0600.gif" "$pics/a0800x0600.gif"
  fi
}
echo "soak: pictures in $pics (made once, several minutes the first time)"
make_pictures
npics=$(find "$pics" -maxdepth 1 -type f ! -name '.*' | wc -l)

# --- the desktop: Xvfb on a free display, trayer, then Parvela.
work=$(mktemp -d "${TMPDIR:-/tmp}/parvela-soak-XXXXXX")
xvfb='' tray='' pid=''
cleanup() {
  trap - EXIT INT TERM
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    "$exe" --quit >/dev/null 2>&1 || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
  fi
  [ -n "$tray" ] && kill "$tray" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export XDG_RUNTIME_DIR="$work/runtime"; mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER
exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
num=''
for _ in $(seq 200); do num=$(head -n1 "$work/displayfd" 2>/dev/null || true); [ -n "$num" ] && break; sleep 0.05; done
exec 3>&-
[ -n "$num" ] || { echo "soak: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$num" QT_QPA_PLATFORM=xcb
trayer --edge bottom --align right --widthtype request >/dev/null 2>&1 &
tray=$!
sleep 0.5

home="$work/home"; mkdir -p "$home"
export PARVELA_HOME="$home" PARVELA_WALLPAPER_BACKEND=x11
printf '[Folders]\r\nNumber=1\r\nFolder0001=%s\r\nFolder1001=1\r\n' "$pics" > "$home/Parvela.ini"
QT_LOGGING_RULES="parvela.shell.debug=true" "$exe" >/dev/null 2>"$work/log" &
pid=$!
for _ in $(seq 600); do
  grep -q "start-up finished" "$work/log" && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/log" >&2; echo "soak: Parvela ended" >&2; exit 1; }
  sleep 0.05
done
grep -q "start-up finished" "$work/log" || { echo "soak: start-up did not finish" >&2; exit 1; }

# --- samples
status() { "$exe" --status 2>&1 || true; }
root_pixmap() { xprop -root _XROOTPMAP_ID 2>/dev/null | awk '{print $NF}' || true; }
# pixmaps and pixmap bytes of Parvela's client (its windows carry its pid),
# then of every client together.
xpixmaps() {
  xrestop -b -m 1 2>/dev/null | awk -v pid="$pid" '
    /^[0-9]+ - / { ours = ($0 ~ "PID: *" pid " *\\)") }
    $1 == "pixmaps" { all += $3; if (ours) mine += $3 }
    $1 == "pixmap" && $2 == "bytes" { allb += $4; if (ours) mineb += $4 }
    END { printf "%d,%d,%d,%d\n", mine, mineb, all, allb }'
}
sample() { # CHANGE MEAN-MS
  local rss fds threads px
  px=$(xpixmaps)
  rss=$(awk '$1 == "VmRSS:" {print $2}' /proc/"$pid"/status)
  threads=$(awk '$1 == "Threads:" {print $2}' /proc/"$pid"/status)
  fds=$(find /proc/"$pid"/fd -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  printf '%d,%.1f,%d,%.2f,%d,%d,%s,%s\n' "$1" "$(echo "($(date +%s%N) - $t_start) / 1000000000" | bc -l)" \
    "$rss" "$(echo "$rss / 1024" | bc -l)" "$fds" "$threads" "$px" "$2" >> "$csv"
  printf 'soak: %4d changes  RSS %6.1f MiB  fds %3d  threads %2d  pixmaps (ours,bytes,all,bytes) %s  %s ms/change\n' \
    "$1" "$(echo "$rss / 1024" | bc -l)" "$fds" "$threads" "$px" "$2"
}

csv="$out/soak.csv"; log="$out/changes.csv"
echo "change,seconds,rss_kib,rss_mib,fds,threads,pixmaps,pixmap_bytes,server_pixmaps,server_pixmap_bytes,mean_change_ms" > "$csv"
echo "change,ms,ok,picture" > "$log"
t_start=$(date +%s%N)
echo "soak: Parvela $pid on $DISPLAY, $npics pictures, $changes changes, a sample every $interval"
sample 0 0

window_ms=0
for i in $(seq "$changes"); do
  kill -0 "$pid" 2>/dev/null || { echo "soak: Parvela ended at change $i" >&2; tail "$work/log" >&2; exit 1; }
  before=$(root_pixmap)
  t0=$(date +%s%N)
  for _ in $(seq 100); do # refused while the picture list is still being built
    answer=$("$exe" --change 2>&1) && break
    sleep 0.1
  done
  [ "$answer" = "changing the wallpaper" ] || { echo "soak: change $i refused: $answer" >&2; exit 1; }
  for _ in $(seq 1200); do
    s=$(status)
    [[ $s == *"under way"* ]] || break
    sleep 0.02
  done
  [[ $s == *"under way"* ]] && { echo "soak: change $i did not end in a minute" >&2; exit 1; }
  ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  after=$(root_pixmap)
  ok=1; [ "$after" != "$before" ] || ok=0
  picture=${s##*picture: }; picture=${picture%%;*}
  echo "$i,$ms,$ok,$(basename "$picture")" >> "$log"
  window_ms=$((window_ms + ms))
  if (( i % interval == 0 || i == changes )); then
    sample "$i" $((window_ms / (i % interval == 0 ? interval : i % interval)))
    window_ms=0
  fi
done

report
echo "soak: $csv, $log, $out/soak.png"
