#!/usr/bin/env bash
# The station's time-lapse film of a day against the ffmpeg command a user would type for the
# same pictures, side by side in one run: a day of 8,640 pictures of 1280 x 720 (one every 10 s),
# made `rounds` times each, alternating. Reports wall and CPU seconds (user + system, every thread)
# and the film's size for each, and the ratio of the station's CPU time to ffmpeg's.
#   bench/timelapse_bench.sh [build-dir] [rounds] [pictures]   (default build/normal, 1, 8640)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/normal}
rounds=${2:-1}
pictures=${3:-8640}
command -v ffmpeg >/dev/null || bash scripts/setup.sh
cmake --build "$build" --target vantelo_timelapse_tool
tool=$build/picture/vantelo_timelapse

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
day=2026-06-21
mkdir -p "$work/archive/$day"
# Camera-like pictures: a moving test scene with a little sensor noise that changes from picture
# to picture, as JPEGs of the station's sampling (4:2:0), renamed to the archive's HHMMSS.jpg.
echo "writing $pictures pictures of 1280 x 720 ..."
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=25 \
  -vf noise=alls=6:allf=t -frames:v "$pictures" -q:v 3 -pix_fmt yuvj420p \
  "$work/archive/$day/n%05d.jpg"
(cd "$work/archive/$day" && for ((i = 0; i < pictures; i++)); do
  s=$((i * 10))
  printf -v name '%02d%02d%02d.jpg' $((s / 3600)) $((s % 3600 / 60)) $((s % 60))
  printf -v from 'n%05d.jpg' $((i + 1))
  mv "$from" "$name"
done)
echo "pictures: $(du -sh "$work/archive/$day" | cut -f1)"

measure() { # name command...: appends "name wall user system" to the results
  local name=$1
  shift
  /usr/bin/time -f "$name %e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/$name.err" ||
    { cat "$work/$name.err" >&2; exit 1; }
  cat "$work/time" >>"$work/results"
}
frames() { ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$1"; }

for ((round = 1; round <= rounds; round++)); do
  measure station "$tool" "$work/archive" "$day"
  (cd "$work/archive/$day" && measure ffmpeg ffmpeg -y -framerate 25 -pattern_type glob \
    -i '*.jpg' -c:v libx264 -crf 23 -pix_fmt yuv420p -movflags +faststart "$work/out.mp4")
  echo "round $round: station $(frames "$work/archive/$day.mp4") frames," \
    "ffmpeg $(frames "$work/out.mp4") frames"
done

awk -v station_bytes="$(stat -c %s "$work/archive/$day.mp4")" \
  -v ffmpeg_bytes="$(stat -c %s "$work/out.mp4")" '
  { wall[$1] += $2; cpu[$1] += $3 + $4; runs[$1]++
    printf "%-8s wall %7.1f s   cpu %7.1f s (user %.1f, system %.1f)\n", $1, $2, $3 + $4, $3, $4 }
  END {
    printf "film     station %.1f MB, ffmpeg %.1f MB\n", station_bytes / 1e6, ffmpeg_bytes / 1e6
    printf "station / ffmpeg: cpu %.2fx, wall %.2fx\n", cpu["station"] / cpu["ffmpeg"],
      wall["station"] / wall["ffmpeg"]
  }' "$work/results"
