#!/usr/bin/env bash
# The station against ffmpeg, side by side in the same run: each writes the same kind of
# 320 x 240 test picture every second for 60 s. A second station beside them keeps its pictures
# (a caption with the time and the dated archive with its retention), so the same run prints
# what the caption and the archive cost per picture. Reports CPU seconds and peak RSS per
# written JPEG, and the station's RSS in the first and the last 10 s (it must not grow).
#   bench/station_bench.sh [build-dir] [seconds]   (default build/normal, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/normal}
seconds=${2:-60}
# ffmpeg and inotifywait come from the project's packages, the latter from its benchmark group.
{ command -v ffmpeg && command -v inotifywait; } >/dev/null || bash scripts/setup.sh bench
cmake --build "$build" --target vantelo

work=$(mktemp -d)
# shellcheck source=station_settings.sh
source bench/station_settings.sh
trap 'rm -rf "$work"' EXIT
# One station per name, each with its own settings, lock and picture directory.
configure() { # name [extra [Picture] lines]
  write_station_settings "$1" 1 "${2:-}"
}
configure station
configure keeping "[Picture]
Caption=%Y-%m-%d %H:%M:%S  Garden
ArchiveDirectory=$work/keeping/archive
ArchiveKeepDays=1
ArchiveMaxMB=1"
mkdir -p "$work/ffmpeg"

# Every finished write of a picture is one event on its name: the station's encoder renames a
# complete temporary file over it (moved_to), ffmpeg rewrites it in place (close_write). Counting
# modification times instead counts a rewrite twice when a poll falls inside it.
watch() { # directory log: returns once the watch is in place
  inotifywait -m -e close_write,moved_to --format '%f' "$1" >"$2" 2>"$2.err" &
  watchers+=($!)
  until grep -qs 'Watches established' "$2.err"; do sleep 0.05; done
}
watchers=()
watch "$work/station/pictures" "$work/station.events"
watch "$work/keeping/pictures" "$work/keeping.events"
watch "$work/ffmpeg" "$work/ffmpeg.events"

# CaptureRate 1 writes a picture a second; ffmpeg writes at the same pace.
run_station() { # name: starts it in the background
  XDG_CONFIG_HOME=$work/$1/config XDG_RUNTIME_DIR=$work/$1/run XDG_DATA_HOME=$work/$1/data \
    QT_QPA_PLATFORM=offscreen KORRIN32_DRIVERS=virtual:rgb24-320x240 \
    "$build/program/vantelo" 2>/dev/null &
}
run_station station
station=$!
run_station keeping
keeping=$!
ffmpeg -loglevel error -re -f lavfi -i "testsrc=size=320x240:rate=1" -t "$seconds" \
  -update 1 -y "$work/ffmpeg/test.jpg" &
ffmpeg_pid=$!

declare -A cpu=() peak=()
sample() { # pid name: keep the last CPU ticks and peak RSS seen while it runs
  [ -r "/proc/$1/stat" ] || return 0
  cpu[$2]=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo "${cpu[$2]:-0}")
  peak[$2]=$(awk '/VmHWM/ {print $2}' "/proc/$1/status" 2>/dev/null || echo "${peak[$2]:-0}")
}
# The window is kept by the clock: the sampling itself takes time, so counting polls would
# stretch it past the intended length and credit the station with the extra pictures.
now_us() { echo "${EPOCHREALTIME/./}"; }
start=$(now_us)
end=$((start + seconds * 1000000))
rss_first=0 rss_last=0
while (($(now_us) < end)); do
  sample "$station" station
  sample "$keeping" keeping
  sample "$ffmpeg_pid" ffmpeg
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$station/status")
  elapsed=$(($(now_us) - start))
  ((elapsed < 10000000)) && ((rss > rss_first)) && rss_first=$rss
  ((end - elapsed - start < 10000000)) && ((rss > rss_last)) && rss_last=$rss
  sleep 0.1
done
window_ms=$((($(now_us) - start) / 1000))
kill "${watchers[@]}"
wait "${watchers[@]}" 2>/dev/null || true
writes() { grep -cx "$1" "$2" || true; }

report() { # name writes
  awk -v n="$1" -v t="${cpu[$1]:-0}" -v hz="$(getconf CLK_TCK)" -v w="$2" -v p="${peak[$1]:-0}" 'BEGIN {
    printf "%-8s %4d JPEGs  %7.2f CPU s  %8.4f CPU s/JPEG  peak RSS %6d KiB (%7.1f KiB/JPEG)\n",
      n, w, t / hz, (w ? t / hz / w : 0), p, (w ? p / w : 0) }'
}
report station "$(writes tarnix.jpg "$work/station.events")"
report keeping "$(writes tarnix.jpg "$work/keeping.events")"
report ffmpeg "$(writes test.jpg "$work/ffmpeg.events")"
per_jpeg() { # name writes: CPU ticks per JPEG
  awk -v t="${cpu[$1]:-0}" -v w="$2" 'BEGIN { printf "%.6f", (w ? t / w : 0) }'
}
awk -v off="$(per_jpeg station "$(writes tarnix.jpg "$work/station.events")")" \
  -v on="$(per_jpeg keeping "$(writes tarnix.jpg "$work/keeping.events")")" 'BEGIN {
  if (off > 0) printf "caption and archive: %+.1f%% CPU per JPEG (budget +20%%)\n", (on / off - 1) * 100 }'
echo "archive: $(find "$work/keeping/archive" -name '*.jpg' | wc -l) pictures kept"
echo "over ${window_ms} ms"
echo "station RSS: first 10 s peak ${rss_first} KiB, last 10 s peak ${rss_last} KiB"
kill -TERM "$station" "$keeping"; wait "$station" "$keeping" || true
wait "$ffmpeg_pid" 2>/dev/null || true
