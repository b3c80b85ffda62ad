#!/usr/bin/env bash
# Installs what is missing, builds, and runs the station. On the first run it seeds a
# demonstration settings store under the build tree (capture every 5 s, web server on port 8080
# with the live view, the picture in build/normal/demo/); a camera is used when there is one,
# the virtual one otherwise. Without a display the station runs headless by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
VANTELO_TARGETS=vantelo bash scripts/build.sh normal

build=$PWD/build/normal
demo=$build/demo
export XDG_CONFIG_HOME=$build/demo-config
store=$XDG_CONFIG_HOME/Palomir/Vantelo.ini
picture=$demo/tarnix.jpg
if [ ! -f "$store" ]; then
  mkdir -p "$(dirname "$store")" "$demo"
  umask 077
  cat >"$store" <<INI
[Settings]
AutoStart=True
TargetDirectoryOfImage=$picture
CaptureRate=5
Scale=1
WebServer=True
WebServerPort=8080
SoundSetting=0
[Live]
Enabled=True
INI
fi

image=$(sed -n 's/^TargetDirectoryOfImage=//p' "$store")
port=$(sed -n 's/^WebServerPort=//p' "$store")
echo "Settings:      $store"
echo "Picture:       ${image:-$picture}"
echo "Web server:    http://127.0.0.1:${port:-80}/ (when WebServer=True)"
echo "Live view:     http://127.0.0.1:${port:-80}/live.html (when [Live] Enabled=True)"
echo "Stop with Ctrl+C (the settings are saved)."
exec "$build/program/vantelo"
