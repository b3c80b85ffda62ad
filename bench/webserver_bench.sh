#!/usr/bin/env bash
# Compares the station's web server with single-worker nginx serving the same files from the same
# directory, with ApacheBench, alternating runs; then the tail latency (p99 and the longest
# request) of both at 50 and 200 concurrent clients; then holds 200 idle connections open against
# the station's server while ab runs. Our responses end with the connection's close and carry no
# length, which ab reads correctly (wrk would count them as read errors).
#
#   bash bench/webserver_bench.sh [BUILD_DIR]   (default build/web); one request per connection,
#   CONCURRENCY clients (default 50), REQUESTS per run, ROUNDS alternating runs
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/web}
server_bin=$build/webserver/vantelo_webserve
requests=${REQUESTS:-20000}
concurrency=${CONCURRENCY:-50}
rounds=${ROUNDS:-3}
ours_port=18431
nginx_port=18432

missing=()
command -v ab >/dev/null || missing+=(apache2-utils)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || missing+=(nginx)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$server_bin" ] || ninja -C "$build" vantelo_webserve

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/nginx/logs"
head -c 10240 /dev/urandom > "$work/www/cam.jpg"
printf '\xff\xd8' | dd of="$work/www/cam.jpg" conv=notrunc status=none
head -c 102400 /dev/urandom > "$work/www/big.bin"

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_timeout 0;
  sendfile on;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF

"$server_bin" "$work/www" "$ours_port" 2>"$work/ours.log" &
ours_pid=$!
pids+=("$ours_pid")
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
pids+=($!)

wait_port() {
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "nothing listens on port $1" >&2
  exit 1
}
wait_port "$ours_port"
wait_port "$nginx_port"

# One ab run: prints "rps failed p50 p90 p99 max" for the URL, at CONCURRENCY clients or the
# second argument's.
run_ab() {
  local out
  out=$(ab -q -n "$requests" -c "${2:-$concurrency}" "$1" 2>&1)
  local rps failed non2xx p50 p90 p99 max
  rps=$(awk '/^Requests per second/ {print $4}' <<<"$out")
  failed=$(awk '/^Failed requests/ {print $3}' <<<"$out")
  non2xx=$(awk '/^Non-2xx responses/ {print $3}' <<<"$out")
  p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
  p90=$(awk '$1 == "90%" {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  max=$(awk '$1 == "100%" {print $2}' <<<"$out")
  echo "$rps $((failed + ${non2xx:-0})) $p50 $p90 $p99 $max"
}

open_connections() {
  ss -Htn state established "( sport = :$ours_port )" | wc -l
}

printf '%-8s %-6s %-5s %10s %7s %5s %5s %5s\n' file server round req/s failed p50ms p90ms p99ms
status=0
for file in cam.jpg big.bin; do
  declare -A total=([ours]=0 [nginx]=0)
  for round in $(seq "$rounds"); do
    for server in ours nginx; do
      port=$ours_port
      [ "$server" = nginx ] && port=$nginx_port
      read -r rps failed p50 p90 p99 _ < <(run_ab "http://127.0.0.1:$port/$file")
      printf '%-8s %-6s %-5s %10s %7s %5s %5s %5s\n' "$file" "$server" "$round" "$rps" "$failed" "$p50" "$p90" "$p99"
      total[$server]=$(awk -v a="${total[$server]}" -v b="$rps" 'BEGIN {print a + b}')
      [ "$failed" -eq 0 ] || status=1
    done
  done
  ratio=$(awk -v a="${total[ours]}" -v b="${total[nginx]}" 'BEGIN {printf "%.2f", a / b}')
  echo "$file: ours / nginx requests per second = $ratio (target >= 0.50)"
  awk -v r="$ratio" 'BEGIN {exit !(r >= 0.5)}' || status=1
  unset total
done

# Tail latency: responses progress side by side, so no client waits for others to finish. The
# goal is a p99 within twice nginx's (ab counts whole milliseconds, so at least 2 ms) and no
# request over 1 s. From one address, -c 200 stays below the per-address connection limit.
printf '%-8s %-6s %5s %7s %6s %6s\n' file server c failed p99ms maxms
for c in 50 200; do
  declare -A p99s=()
  for server in nginx ours; do
    port=$ours_port
    [ "$server" = nginx ] && port=$nginx_port
    read -r _ failed _ _ p99 max < <(run_ab "http://127.0.0.1:$port/cam.jpg" "$c")
    printf '%-8s %-6s %5s %7s %6s %6s\n' cam.jpg "$server" "$c" "$failed" "$p99" "$max"
    p99s[$server]=$p99
    [ "$failed" -eq 0 ] || status=1
  done
  awk -v o="${p99s[ours]}" -v n="${p99s[nginx]}" 'BEGIN {b = 2 * (n > 1 ? n : 1); exit !(o <= b)}' || {
    echo "-c $c: our p99 ${p99s[ours]} ms is over twice nginx's ${p99s[nginx]} ms"
    status=1
  }
  [ "$max" -le 1000 ] || { echo "-c $c: our longest request took $max ms"; status=1; }
  unset p99s
done

# Slow-client soak: 200 connections that never send a request stay open while ab runs.
python3 -c '
import socket, sys, time
held = [socket.create_connection(("127.0.0.1", int(sys.argv[1]))) for _ in range(200)]
time.sleep(3600)' "$ours_port" &
idle_pid=$!
pids+=("$idle_pid")
for _ in $(seq 100); do
  [ "$(open_connections)" -ge 200 ] && break
  sleep 0.05
done
echo "idle connections held: $(open_connections)"
read -r rps failed p50 p90 p99 _ < <(run_ab "http://127.0.0.1:$ours_port/cam.jpg")
echo "soak (200 idle): $rps req/s, $failed failed, p50 $p50 ms, p99 $p99 ms"
[ "$failed" -eq 0 ] || status=1
kill "$idle_pid"
wait "$idle_pid" 2>/dev/null || true

for _ in $(seq 100); do
  [ "$(open_connections)" -eq 0 ] && break
  sleep 0.05
done
left=$(open_connections)
echo "connections left open on our server: $left"
[ "$left" -eq 0 ] || status=1
kill -0 "$ours_pid" || { echo "our server died" >&2; status=1; }
exit $status
