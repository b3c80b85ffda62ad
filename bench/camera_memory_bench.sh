#!/usr/bin/env bash
# The headless station's resident memory at the camera's own size: one station on the 1920 x 1080
# YUYV virtual camera beside one on the 320 x 240 one, side by side, each writing a picture a
# second, their VmRSS read every second. Prints the peak over the first and the last minute of
# each, and the 1080p station's excess over the 320 x 240 one against four 24-bit 1080p frames.
#   bench/camera_memory_bench.sh [build-dir] [seconds]   (default build/normal, 1200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/normal}
seconds=${2:-1200}
cmake --build "$build" --target vantelo

work=$(mktemp -d)
# shellcheck source=station_settings.sh
source bench/station_settings.sh
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# CaptureRate 0: a picture every tick of 1 s.
run_station() { # name driver: starts it in the background
  write_station_settings "$1" 0
  XDG_CONFIG_HOME=$work/$1/config XDG_RUNTIME_DIR=$work/$1/run XDG_DATA_HOME=$work/$1/data \
    QT_QPA_PLATFORM=offscreen KORRIN32_DRIVERS=$2 \
    "$build/program/vantelo" --headless >/dev/null 2>&1 &
  pids+=($!)
}
run_station large virtual:yuyv-1920x1080
run_station small virtual:rgb24-320x240
large=${pids[0]} small=${pids[1]}

rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
declare -A first=([large]=0 [small]=0) last=([large]=0 [small]=0)
for ((t = 1; t <= seconds; t++)); do
  sleep 1
  for name in large small; do
    pid=$([ "$name" = large ] && echo "$large" || echo "$small")
    kib=$(rss "$pid")
    ((t <= 60 && kib > first[$name])) && first[$name]=$kib
    ((t > seconds - 60 && kib > last[$name])) && last[$name]=$kib
  done
done
pictures() { stat -c %s "$work/$1/pictures/tarnix.jpg" 2>/dev/null || echo 0; }
frames_kib=$((4 * 1920 * 1080 * 3 / 1024))
echo "over $seconds s, one picture a second (last pictures: $(pictures large) and $(pictures small) bytes)"
echo "1920 x 1080 YUYV: RSS peak first minute ${first[large]} KiB, last minute ${last[large]} KiB"
echo "320 x 240 RGB24:  RSS peak first minute ${first[small]} KiB, last minute ${last[small]} KiB"
excess=$((last[large] - last[small]))
echo "excess of 1080p over 320 x 240: $excess KiB; four 24-bit 1080p frames: $frames_kib KiB" \
  "($(awk -v e="$excess" -v f="$frames_kib" 'BEGIN { printf "%.2f", e / f * 4 }') frames)"
