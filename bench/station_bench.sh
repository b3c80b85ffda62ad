#!/usr/bin/env bash
# The station against ffmpeg, side by side in the same run: each writes the same kind of
# 320 x 240 test picture once a second for 60 s. Reports CPU seconds and peak RSS per written
# JPEG, and the station's RSS in the first and the last 10 s (it must not grow).
#   bench/station_bench.sh [build-dir] [seconds]   (default build/normal, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/normal}
seconds=${2:-60}
command -v ffmpeg >/dev/null || {
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends ffmpeg
}
cmake --build "$build" --target vantelo

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/Palomir" "$work/run" "$work/station" "$work/ffmpeg"
chmod 700 "$work/run"
cat >"$work/config/Palomir/Vantelo.ini" <<INI
[Settings]
AutoStart=True
CaptureRate=1
SoundSetting=0
TargetDirectoryOfImage=$work/station/tarnix.jpg
INI

# One second of capture is CaptureRate + 1 ticks apart, so rate 1 writes every 2 ticks; the tick
# is 1 s. ffmpeg writes at the same pace: one picture every 2 s.
XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data \
  QT_QPA_PLATFORM=offscreen KORRIN32_DRIVERS=virtual:rgb24-320x240 \
  "$build/station/vantelo" 2>/dev/null &
station=$!
ffmpeg -loglevel error -re -f lavfi -i "testsrc=size=320x240:rate=0.5" -t "$seconds" \
  -update 1 -y "$work/ffmpeg/test.jpg" &
ffmpeg_pid=$!

declare -A cpu=() peak=()
sample() { # pid name: keep the last CPU ticks and peak RSS seen while it runs
  [ -r "/proc/$1/stat" ] || return 0
  cpu[$2]=$(awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo "${cpu[$2]:-0}")
  peak[$2]=$(awk '/VmHWM/ {print $2}' "/proc/$1/status" 2>/dev/null || echo "${peak[$2]:-0}")
}
declare -A seen_station=() seen_ffmpeg=()
rss_first=0 rss_last=0
for ((t = 0; t < seconds * 10; t++)); do
  for pair in "station:$work/station/tarnix.jpg" "ffmpeg:$work/ffmpeg/test.jpg"; do
    who=${pair%%:*} file=${pair#*:}
    [ -f "$file" ] || continue
    stamp=$(stat -c %y "$file" 2>/dev/null || true)
    [ -n "$stamp" ] || continue
    if [ "$who" = station ]; then seen_station[$stamp]=1; else seen_ffmpeg[$stamp]=1; fi
  done
  sample "$station" station
  sample "$ffmpeg_pid" ffmpeg
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$station/status")
  ((t < 100)) && ((rss > rss_first)) && rss_first=$rss
  ((t >= seconds * 10 - 100)) && ((rss > rss_last)) && rss_last=$rss
  sleep 0.1
done

report() { # name writes
  awk -v n="$1" -v t="${cpu[$1]:-0}" -v hz="$(getconf CLK_TCK)" -v w="$2" -v p="${peak[$1]:-0}" 'BEGIN {
    printf "%-8s %4d JPEGs  %7.2f CPU s  %8.4f CPU s/JPEG  peak RSS %6d KiB (%7.1f KiB/JPEG)\n",
      n, w, t / hz, (w ? t / hz / w : 0), p, (w ? p / w : 0) }'
}
report station "${#seen_station[@]}"
report ffmpeg "${#seen_ffmpeg[@]}"
echo "station RSS: first 10 s peak ${rss_first} KiB, last 10 s peak ${rss_last} KiB"
kill -TERM "$station"; wait "$station" || true
wait "$ffmpeg_pid" 2>/dev/null || true
