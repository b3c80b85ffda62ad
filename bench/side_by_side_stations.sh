# Sourced by the benchmarks that run stations side by side, each on its own virtual camera:
#   begin_stations DEFAULT_SECONDS "$@"
# takes the script's arguments [build-dir] [seconds] (default build/normal and DEFAULT_SECONDS)
# into $build and $seconds, builds the station, makes the run's directory $work, and stops every
# station started with start_station (by its PID) and removes $work when the script exits.
# shellcheck source=station_settings.sh
source bench/station_settings.sh

begin_stations() {
  build=${2:-build/normal}
  seconds=${3:-$1}
  cmake --build "$build" --target vantelo
  work=$(mktemp -d)
  pids=()
  trap stop_stations EXIT
}

stop_stations() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# Starts the station `name` (its settings written first with write_station_settings) on the
# camera `driver` in the background, with the station's own arguments after them, its output
# dropped; its PID is $station_pid and joins $pids.
start_station() { # name driver [station arguments...]
  local name=$1 driver=$2
  shift 2
  XDG_CONFIG_HOME=$work/$name/config XDG_RUNTIME_DIR=$work/$name/run \
    XDG_DATA_HOME=$work/$name/data QT_QPA_PLATFORM=offscreen KORRIN32_DRIVERS=$driver \
    "$build/program/vantelo" "$@" >/dev/null 2>&1 &
  station_pid=$!
  pids+=("$station_pid")
}
