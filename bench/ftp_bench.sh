#!/bin/sh
# Upload time of the station's FTP control against curl, side by side in one run: the same 10 KB
# and 100 KB JPEG-sized files are uploaded COUNT times to a local FTP server (pyftpdlib on
# 127.0.0.1) through the control on its kept connection, with one fresh curl per upload, and
# with one curl that sends them all on a reused connection.
# Usage: bench/ftp_bench.sh [BUILD_DIR] [COUNT]   (BUILD_DIR defaults to build/bench)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
count=${2:-100}
bench=$build/bench/ftp_upload_bench
[ -x "$bench" ] || { echo "build ftp_upload_bench first: ninja -C $build ftp_upload_bench" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir "$work/root"
/usr/bin/python3 "$root/station/tests/transport/ftp_server.py" --root "$work/root" \
  --user bench --password bench-pw > "$work/port" &
server_pid=$!
while [ ! -s "$work/port" ]; do
  kill -0 "$server_pid" 2>/dev/null || { echo "the FTP server did not start" >&2; exit 1; }
  sleep 0.05
done
port=$(head -n 1 "$work/port")
printf 'machine 127.0.0.1 login bench password bench-pw\n' > "$work/netrc"
export FTP_BENCH_PASSWORD=bench-pw

now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-8s %14s %14s %14s %12s %12s\n' size control_us fresh_curl_us reused_curl_us \
  fresh/ctl ctl/reused
for kb in 10 100; do
  file=$work/image_$kb.jpg
  head -c $((kb * 1024)) /dev/urandom > "$file"
  url=ftp://127.0.0.1:$port

  control=$("$bench" "127.0.0.1:$port" bench FTP_BENCH_PASSWORD "$file" "$count")

  i=0
  : > "$work/fresh"
  while [ $i -lt "$count" ]; do
    start=$(now_us)
    curl -sS --netrc-file "$work/netrc" -T "$file" "$url/fresh.jpg"
    echo $(( $(now_us) - start )) >> "$work/fresh"
    i=$((i + 1))
  done
  fresh=$(median < "$work/fresh")

  # One curl, every upload on the same connection; curl gives no per-upload times, so this is
  # the mean per upload.
  : > "$work/args"
  i=0
  while [ $i -lt "$count" ]; do
    printf -- '-T %s %s/reused%d.jpg ' "$file" "$url" "$i" >> "$work/args"
    i=$((i + 1))
  done
  start=$(now_us)
  # shellcheck disable=SC2046
  curl -sS --netrc-file "$work/netrc" $(cat "$work/args")
  reused=$(( ($(now_us) - start) / count ))

  awk -v s="${kb}KB" -v c="$control" -v f="$fresh" -v r="$reused" 'BEGIN {
    printf "%-8s %14d %14d %14d %12.2f %12.2f\n", s, c, f, r, f / c, c / r }'
done
