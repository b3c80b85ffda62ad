#!/usr/bin/env bash
# Compares the station's web server with single-worker nginx serving the same files from the same
# directory, with ApacheBench, alternating runs; then the tail latency (p99 and the longest
# request) of both at 50 and 200 concurrent clients; then holds 200 idle connections open against
# the station's server while ab runs. The heads of both carry the type, the length, Date and
# Last-Modified, and both end each response with the connection's close.
#
# Beside the requests per second, each run gives the server's own processor time per request
# (user and system, read from /proc): one ab process can be slower than both servers, and then
# the requests per second show the client, while the time per request still shows the server.
# AB_PROCESSES ab processes side by side, each with CONCURRENCY clients, load the servers fully.
#
#   bash bench/webserver_bench.sh [BUILD_DIR]   (default build/normal); one request per connection,
#   CONCURRENCY clients per ab (default 50), AB_PROCESSES (default 1), REQUESTS per ab and run,
#   ROUNDS alternating runs; BEFORE=path/to/vantelo_webserve adds another build of the server
#   (say, of an earlier commit) to the alternating runs, compared with nginx in the same way
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/normal}
server_bin=$build/webserver/vantelo_webserve
requests=${REQUESTS:-20000}
concurrency=${CONCURRENCY:-50}
rounds=${ROUNDS:-3}
processes=${AB_PROCESSES:-1}
ticks_per_second=$(getconf CLK_TCK)
ours_port=18431
nginx_port=18432
before_port=18433
before_bin=${BEFORE:-}
servers=(ours nginx)
[ -z "$before_bin" ] || servers=(ours before nginx)

# nginx and ab come from the project's benchmark packages.
{ command -v ab && { command -v nginx || [ -x /usr/sbin/nginx ]; }; } >/dev/null ||
  bash "$root/scripts/setup.sh" bench
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$server_bin" ] || ninja -C "$build" vantelo_webserve

# shellcheck source=served_processes.sh
source "$root/bench/served_processes.sh"

mkdir -p "$work/www" "$work/nginx/logs"
head -c 10240 /dev/urandom > "$work/www/cam.jpg"
printf '\xff\xd8' | dd of="$work/www/cam.jpg" conv=notrunc status=none
head -c 102400 /dev/urandom > "$work/www/big.bin"

write_nginx_conf "" </dev/null

"$server_bin" "$work/www" "$ours_port" 2>"$work/ours.log" &
ours_pid=$!
pids+=("$ours_pid")
before_pid=
if [ -n "$before_bin" ]; then
  "$before_bin" "$work/www" "$before_port" 2>"$work/before.log" &
  before_pid=$!
  pids+=("$before_pid")
fi
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
pids+=("$nginx_pid")

wait_port "$ours_port"
wait_port "$nginx_port"
[ -z "$before_bin" ] || wait_port "$before_port"

server_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# One run of AB_PROCESSES ab side by side against the URL, at CONCURRENCY clients each or the
# third argument's: prints "rps failed p50 p90 p99 max cpu_us_per_request" (requests per second
# summed, failures summed, each percentile the highest of the processes') for the server of the
# second argument's process.
run_ab() {
  local before after
  before=$(server_ticks "$2")
  local ab_pids=()
  for i in $(seq "$processes"); do
    ab -q -n "$requests" -c "${3:-$concurrency}" "$1" >"$work/ab.$i" 2>&1 &
    ab_pids+=($!)
  done
  wait "${ab_pids[@]}"
  after=$(server_ticks "$2")
  cat "$work"/ab.* | awk -v ticks=$((after - before)) -v hz="$ticks_per_second" \
      -v n=$((requests * processes)) '
    /^Requests per second/ {rps += $4}
    /^Failed requests/ {failed += $3}
    /^Non-2xx responses/ {failed += $3}
    $1 == "50%" && $2 > p50 {p50 = $2}
    $1 == "90%" && $2 > p90 {p90 = $2}
    $1 == "99%" && $2 > p99 {p99 = $2}
    $1 == "100%" && $2 > max {max = $2}
    END {printf "%.0f %d %d %d %d %d %.1f\n", rps, failed, p50, p90, p99, max, ticks * 1e6 / hz / n}'
  rm -f "$work"/ab.*
}

open_connections() {
  ss -Htn state established "( sport = :$ours_port )" | wc -l
}

pid_of() {
  case "$1" in nginx) echo "$nginx_pid" ;; before) echo "$before_pid" ;; *) echo "$ours_pid" ;; esac
}
port_of() {
  case "$1" in nginx) echo "$nginx_port" ;; before) echo "$before_port" ;; *) echo "$ours_port" ;; esac
}

echo "$processes ab process(es) of $concurrency clients, $requests requests each per run"
printf '%-8s %-6s %-5s %10s %7s %5s %5s %5s %8s\n' file server round req/s failed p50ms p90ms p99ms cpu_us/req
status=0
for file in cam.jpg big.bin; do
  declare -A total=([ours]=0 [before]=0 [nginx]=0)
  declare -A cpu=([ours]=0 [before]=0 [nginx]=0)
  for round in $(seq "$rounds"); do
    for server in "${servers[@]}"; do
      read -r rps failed p50 p90 p99 _ us < <(run_ab "http://127.0.0.1:$(port_of $server)/$file" "$(pid_of $server)")
      printf '%-8s %-6s %-5s %10s %7s %5s %5s %5s %8s\n' "$file" "$server" "$round" "$rps" "$failed" "$p50" "$p90" "$p99" "$us"
      total[$server]=$(awk -v a="${total[$server]}" -v b="$rps" 'BEGIN {print a + b}')
      cpu[$server]=$(awk -v a="${cpu[$server]}" -v b="$us" 'BEGIN {print a + b}')
      [ "$failed" -eq 0 ] || status=1
    done
  done
  ratio=$(awk -v a="${total[ours]}" -v b="${total[nginx]}" 'BEGIN {printf "%.2f", a / b}')
  cost=$(awk -v a="${cpu[ours]}" -v b="${cpu[nginx]}" 'BEGIN {printf "%.2f", a / b}')
  echo "$file: ours / nginx requests per second = $ratio (target >= 1.00), processor time per request = $cost"
  awk -v r="$ratio" 'BEGIN {exit !(r >= 1.0)}' || status=1
  if [ -n "$before_bin" ]; then
    awk -v a="${total[before]}" -v b="${total[nginx]}" -v c="${cpu[before]}" -v d="${cpu[nginx]}" \
      -v f="$file" 'BEGIN {printf "%s: before / nginx requests per second = %.2f, processor time per request = %.2f\n", f, a / b, c / d}'
  fi
  unset total cpu
done

# Tail latency: responses progress side by side, so no client waits for others to finish. The
# goal is a p99 within twice nginx's (ab counts whole milliseconds, so at least 2 ms) and no
# request over 1 s. From one address, -c 200 stays below the per-address connection limit.
# One ab process from here on: more would pass that limit.
processes=1
printf '%-8s %-6s %5s %7s %6s %6s\n' file server c failed p99ms maxms
for c in 50 200; do
  declare -A p99s=()
  for server in nginx ours; do
    read -r _ failed _ _ p99 max _ < <(run_ab "http://127.0.0.1:$(port_of $server)/cam.jpg" "$(pid_of $server)" "$c")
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
read -r rps failed p50 p90 p99 _ _ < <(run_ab "http://127.0.0.1:$ours_port/cam.jpg" "$ours_pid")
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
