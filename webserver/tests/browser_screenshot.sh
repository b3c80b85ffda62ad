#!/usr/bin/env bash
# Renders the server's index page in headless Chromium and writes a screenshot (not run by CI).
#   bash webserver/tests/browser_screenshot.sh [BUILD_DIR] [OUT.png]
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/web}
out=${2:-$PWD/webserver_index.png}
port=18433

if ! command -v chromium >/dev/null; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends chromium
fi
[ -x "$build/webserver/vantelo_webserve" ] || ninja -C "$build" vantelo_webserve

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www/old" "$work/www/archive"
head -c 10240 /dev/urandom > "$work/www/cam.jpg"
echo "station notes" > "$work/www/notes.txt"
echo "hidden" > "$work/www/.hidden"
echo "escaped" > "$work/www/a&b<c>.txt"

"$build/webserver/vantelo_webserve" "$work/www" "$port" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
  sleep 0.05
done

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/profile"
  --window-size=800,400 --screenshot="$out")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
chromium "${flags[@]}" "http://127.0.0.1:$port/" 2>"$work/chromium.log"
echo "screenshot: $out"
