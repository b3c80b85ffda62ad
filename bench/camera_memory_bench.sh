#!/usr/bin/env bash
# The headless station's resident memory at the camera's own size: one station on the 1920 x 1080
# YUYV virtual camera and one on the 1920 x 1080 MJPEG one beside one on the 320 x 240 camera,
# side by side, each writing a picture a second, their VmRSS read every second. Prints the peak
# over the first and the last minute of each, and each 1080p station's excess over the 320 x 240
# one against four 24-bit 1080p frames.
#   bench/camera_memory_bench.sh [build-dir] [seconds]   (default build/normal, 1200)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=side_by_side_stations.sh
source bench/side_by_side_stations.sh
begin_stations 1200 "$@"

# CaptureRate 1: a picture a second (0 is out of range and would read as the default 30).
run_station() { # name driver: starts it in the background
  write_station_settings "$1" 1
  start_station "$1" "$2" --headless
}
names=(yuyv mjpeg small)
run_station yuyv virtual:yuyv-1920x1080
run_station mjpeg virtual:mjpeg-1920x1080
run_station small virtual:rgb24-320x240

rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
declare -A first=() last=()
for name in "${names[@]}"; do first[$name]=0 last[$name]=0; done
for ((t = 1; t <= seconds; t++)); do
  sleep 1
  for i in "${!names[@]}"; do
    name=${names[$i]}
    kib=$(rss "${pids[$i]}")
    ((t <= 60 && kib > first[$name])) && first[$name]=$kib
    ((t > seconds - 60 && kib > last[$name])) && last[$name]=$kib
  done
done
pictures() { stat -c %s "$work/$1/pictures/tarnix.jpg" 2>/dev/null || echo 0; }
frames_kib=$((4 * 1920 * 1080 * 3 / 1024))
echo "over $seconds s, one picture a second (last pictures: $(pictures yuyv), $(pictures mjpeg)" \
  "and $(pictures small) bytes)"
echo "1920 x 1080 YUYV:  RSS peak first minute ${first[yuyv]} KiB, last minute ${last[yuyv]} KiB"
echo "1920 x 1080 MJPEG: RSS peak first minute ${first[mjpeg]} KiB, last minute ${last[mjpeg]} KiB"
echo "320 x 240 RGB24:   RSS peak first minute ${first[small]} KiB, last minute ${last[small]} KiB"
for name in yuyv mjpeg; do
  excess=$((last[$name] - last[small]))
  echo "excess of 1080p ${name^^} over 320 x 240: $excess KiB; four 24-bit 1080p frames:" \
    "$frames_kib KiB ($(awk -v e="$excess" -v f="$frames_kib" 'BEGIN { printf "%.2f", e / f * 4 }')" \
    "frames)"
done
