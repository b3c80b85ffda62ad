#!/usr/bin/env bash
# Compares the station's web server speaking HTTPS with single-worker nginx serving the same 10 KB
# picture with the same certificate (P-256), protocols and TLS 1.2 ciphers, in alternating runs:
# requests per second and p99 with sessions resumed (https_load --resume, TLS 1.3 and 1.2) and
# full handshakes per second (https_load without sessions, and ApacheBench, which offers none),
# each with the server's processor time per request.
# One request per connection, as the station's server always does; 50 clients in all, spread
# over PROCESSES clients side by side, since one client process does as much TLS work as the
# server and would otherwise be what is measured.
#
#   bash bench/https_bench.sh [BUILD_DIR]   (default build/normal); REQUESTS per run (20000),
#   CONCURRENCY in all (50), PROCESSES (5), ROUNDS alternating runs (3)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/normal}
server_bin=$build/webserver/vantelo_webserve
load_bin=$build/bench/https_load
requests=${REQUESTS:-20000}
concurrency=${CONCURRENCY:-50}
rounds=${ROUNDS:-3}
processes=${PROCESSES:-5}
ours_port=18441
nginx_port=18442

# nginx and ab come from the project's benchmark packages.
{ command -v ab && { command -v nginx || [ -x /usr/sbin/nginx ]; }; } >/dev/null ||
  bash "$root/scripts/setup.sh" bench
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$server_bin" ] && [ -x "$load_bin" ] || ninja -C "$build" vantelo_webserve https_load

# shellcheck source=served_processes.sh
source "$root/bench/served_processes.sh"

mkdir -p "$work/www" "$work/nginx/logs"
head -c 10240 /dev/urandom > "$work/www/cam.jpg"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/key.pem" \
  -out "$work/cert.pem" -days 2 -subj /CN=127.0.0.1 2>/dev/null

# The station's own TLS 1.2 list and groups, session cache without tickets, as in tls_context.
ciphers=ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305
write_nginx_conf " ssl" <<CONF
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_ciphers $ciphers;
    ssl_ecdh_curve X25519:prime256v1:secp384r1;
    ssl_prefer_server_ciphers on;
    ssl_session_cache shared:SSL:10m;
    ssl_session_tickets off;
CONF

"$server_bin" "$work/www" "$ours_port" "$work/cert.pem" "$work/key.pem" 2>"$work/ours.log" &
ours_pid=$!
pids+=("$ours_pid")
"$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
pids+=("$nginx_pid")
ticks_per_second=$(getconf CLK_TCK)

# The server's processor time so far (user and system), in clock ticks: what a request costs it,
# which other work on the machine disturbs far less than the requests per second.
server_ticks() {
  awk '{print $14 + $15}' "/proc/$1/stat"
}
wait_port "$ours_port"
wait_port "$nginx_port"

# One client process against the port: "rps p99_ms failed" of https_load with the arguments,
# or of ab.
client() {
  local port=$1 kind=$2 count=$3 clients=$4
  case $kind in
    ab)
      ab -q -n "$count" -c "$clients" "https://127.0.0.1:$port/cam.jpg" 2>&1 |
        awk '/^Requests per second/ {rps = $4} $1 == "99%" {p99 = $2} /^Failed requests/ {f = $3}
             END {printf "%.0f %d %d\n", rps, p99, f}' ;;
    *)
      # shellcheck disable=SC2086
      "$load_bin" "$port" /cam.jpg "$count" "$clients" $kind | awk '{print $1, $4, $2}' ;;
  esac
}

# One run: PROCESSES clients side by side against the server of port $1 (process $3), requests
# per second summed, the highest p99, failures, the server's microseconds per request.
run() {
  local client_pids=() before after
  before=$(server_ticks "$3")
  for i in $(seq "$processes"); do
    client "$1" "$2" $((requests / processes)) $((concurrency / processes)) >"$work/run.$i" &
    client_pids+=($!)
  done
  wait "${client_pids[@]}"
  after=$(server_ticks "$3")
  cat "$work"/run.* | awk -v ticks=$((after - before)) -v hz="$ticks_per_second" \
      -v n=$(((requests / processes) * processes)) \
      '{rps += $1; if ($2 > p99) p99 = $2; failed += $3}
       END {printf "%.0f %s %d %.0f\n", rps, p99, failed, ticks * 1e6 / hz / n}'
  rm -f "$work"/run.*
}

printf '%-22s %-6s %8s %8s %7s %8s\n' "run" "server" "req/s" "p99 ms" "failed" "cpu us"
for kind in "--resume" "--resume --tls1.2" "" ab; do
  label=${kind:-full handshakes}
  [ "$kind" = ab ] && label="ab (full handshakes)"
  for round in $(seq "$rounds"); do
    for server in ours nginx; do
      port=$ours_port pid=$ours_pid
      [ "$server" = nginx ] && port=$nginx_port pid=$nginx_pid
      read -r rps p99 failed cpu < <(run "$port" "$kind" "$pid")
      printf '%-22s %-6s %8s %8s %7s %8s\n' "$label" "$server" "$rps" "$p99" "$failed" "$cpu"
    done
  done
done
