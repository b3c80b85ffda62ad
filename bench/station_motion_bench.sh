#!/usr/bin/env bash
# The station with motion detection on beside the same station with it off, side by side in one
# run, each headless on its own virtual camera of the same kind, writing a picture a second.
# Reports each process's CPU seconds from /proc and the ratio on/off (budget 1.1x), for a small
# RGB camera and 1280 x 720 and 1920 x 1080 YUYV ones watching sensor noise.
#   bench/station_motion_bench.sh [build-dir] [seconds]   (default build/normal, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=side_by_side_stations.sh
source bench/side_by_side_stations.sh
begin_stations 60 "$@"

# The cameras replay ten frames of the scene, drawn once: a real camera's frames cost the station
# the copy out of the driver's buffer, not the drawing of the extra frames the detector asks for.
cameras=("virtual:rgb24-320x240,scene=noise-medium,replay=10"
  "virtual:yuyv-1280x720,scene=noise-medium,replay=10"
  "virtual:yuyv-1920x1080,scene=noise-medium,replay=10")
declare -A pid=() cpu=()
run_station() { # name camera enabled: starts it in the background
  write_station_settings "$1" 1 "[Motion]
Enabled=$3"
  start_station "$1" "$2"
  pid[$1]=$station_pid
}
for i in "${!cameras[@]}"; do
  run_station "off$i" "${cameras[$i]}" False
  run_station "on$i" "${cameras[$i]}" True
done

# The last CPU ticks seen while each runs: a process that has exited has no /proc entry left.
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
  for name in "${!pid[@]}"; do
    [ -r "/proc/${pid[$name]}/stat" ] &&
      cpu[$name]=$(awk '{print $14 + $15}' "/proc/${pid[$name]}/stat" 2>/dev/null || echo "${cpu[$name]:-0}")
  done
  sleep 0.5
done

hz=$(getconf CLK_TCK)
for i in "${!cameras[@]}"; do
  awk -v cam="${cameras[$i]}" -v off="${cpu[off$i]:-0}" -v on="${cpu[on$i]:-0}" -v hz="$hz" \
    -v s="$seconds" 'BEGIN {
    printf "%-42s off %6.2f CPU s (%4.1f%% of a core)  on %6.2f CPU s (%4.1f%%)  on/off %.2fx (budget 1.1x)\n",
      cam, off / hz, off / hz / s * 100, on / hz, on / hz / s * 100, (off ? on / off : 0) }'
done
echo "over ${seconds} s; motion pictures written with detection on (none expected in noise):" \
  "$(find "$work" -path '*/on*' -name '*-motion.jpg' | wc -l)"
