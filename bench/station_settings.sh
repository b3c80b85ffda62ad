# Sourced by the station benchmarks: one station per name under $work, each with its own
# settings, lock and picture directory.
write_station_settings() { # name capture-rate [more settings lines]
  mkdir -p "$work/$1/config/Palomir" "$work/$1/run" "$work/$1/pictures"
  chmod 700 "$work/$1/run"
  cat >"$work/$1/config/Palomir/Vantelo.ini" <<INI
[Settings]
AutoStart=True
CaptureRate=$2
SoundSetting=0
TargetDirectoryOfImage=$work/$1/pictures/tarnix.jpg
${3:-}
INI
}
