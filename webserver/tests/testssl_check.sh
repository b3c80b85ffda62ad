#!/usr/bin/env bash
# testssl.sh (Debian's package) against vantelo_webserve speaking HTTPS on 127.0.0.1 with a P-256
# certificate like the one the station makes: protocols, cipher lists, forward secrecy, the
# server's cipher order and the known vulnerabilities. Fails on any finding rated above LOW.
# The certificate's own checks are left out: a self-signed certificate is untrusted by design.
#
#   testssl_check.sh VANTELO_WEBSERVE
set -euo pipefail

server_bin=$1
command -v testssl >/dev/null || { echo "testssl.sh is not installed (scripts/setup.sh)"; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/www"
echo picture > "$work/www/pic.jpg"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$work/key.pem" \
  -out "$work/cert.pem" -days 2 -subj /CN=127.0.0.1 2>/dev/null

# A port of its own below the ephemeral range; another that is taken moves it on.
for port in $(seq $((20000 + $$ % 5000)) 7 32000); do
  "$server_bin" "$work/www" "$port" "$work/cert.pem" "$work/key.pem" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 50); do
    grep -q "serving" "$work/server.log" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "serving" "$work/server.log" && break
  wait "$server_pid" 2>/dev/null || true
  server_pid=
done
[ -n "$server_pid" ] || { echo "the server did not start"; cat "$work/server.log"; exit 1; }

testssl --quiet --color 0 --warnings off --ip one --jsonfile "$work/findings.json" \
  -p -s -f -P -U "127.0.0.1:$port" > "$work/report.txt" 2>&1 || true

/usr/bin/python3 - "$work/findings.json" <<'PY'
import json, sys
findings = json.load(open(sys.argv[1]))
# WARN is testssl's note about its own openssl (no GOST engine), not a finding of the server.
serious = [f for f in findings if f["severity"] in ("MEDIUM", "HIGH", "CRITICAL")]
checked = [f for f in findings if f["severity"] in ("OK", "LOW", "MEDIUM", "HIGH", "CRITICAL")]
for f in serious:
    print(f"{f['severity']}: {f['id']}: {f['finding']}")
print(f"{len(checked)} checks, {len(serious)} findings above LOW")
sys.exit(1 if serious or len(checked) < 20 else 0)
PY
