#!/usr/bin/env bash
# Renders the main window, the options tabs, the driver dialogs, the tray menu, the debug window
# and both about boxes to PNG files offscreen, into <build>/program/windows/, on the virtual
# camera and a private settings store.
#   program/tests/render_windows.sh [build-dir]   (default build/normal)
# QT_SCALE_FACTOR=2 renders at twice the size, LANG=de_DE.UTF-8 in German; VANTELO_RENDER_OUT
# names another output directory.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/normal}
cmake --build "$build" --target render_windows
out=${VANTELO_RENDER_OUT:-$build/program/windows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" && chmod 700 "$work/run"
cat >"$work/Vantelo.ini" <<INI
[Settings]
TargetDirectoryOfImage=$work/tarnix.jpg
AutoStart=True
SoundSetting=0
INI
XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen \
  KORRIN32_DRIVERS=virtual:rgb24-320x240 \
  "$build/program/render_windows" "$out" "$work/Vantelo.ini"
