#!/usr/bin/env bash
# The headless station serving HTTPS while 127.0.0.1 opens 1,000 TLS handshakes and never
# finishes them (three bytes of a ClientHello each), in ROUNDS floods of FLOOD_SECONDS with a
# quiet stretch before each: the times of its pictures (one a second) before and during each
# flood, how long a client on 127.0.0.2 waits for a picture meanwhile, and the station's resident
# memory before, at the flood's peak and once the flood has gone, while another connection from
# 127.0.0.2 stays open throughout, as a live viewer's does. Fails when a picture is more than
# PACE_BOUND seconds late during a flood, or the other client waits longer than 2 s.
#
#   bash bench/https_flood_bench.sh [BUILD_DIR]   (default build/normal); ROUNDS (3),
#   FLOOD_SECONDS (15: the handshake time-out of 10 s cuts the flood's connections), QUIET_SECONDS
#   (10), PACE_BOUND (3.5), DRIVER (virtual:yuyv-1280x720)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/normal}
rounds=${ROUNDS:-3}
flood_seconds=${FLOOD_SECONDS:-15}
quiet_seconds=${QUIET_SECONDS:-10}
pace_bound=${PACE_BOUND:-3.5}
driver=${DRIVER:-virtual:yuyv-1280x720}
port=18471
[ -x "$build/program/vantelo" ] || cmake --build "$build" --target vantelo

work=$(mktemp -d)
# shellcheck source=station_settings.sh
source bench/station_settings.sh
station=
cleanup() {
  [ -n "$station" ] && kill -TERM "$station" 2>/dev/null && wait "$station" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# CaptureRate 1: a picture a second; TLS with the certificate the station makes itself.
write_station_settings flood 1 "WebServer=True
WebServerPort=$port
[Web]
TLS=True"
XDG_CONFIG_HOME=$work/flood/config XDG_RUNTIME_DIR=$work/flood/run XDG_DATA_HOME=$work/flood/data \
  QT_QPA_PLATFORM=offscreen KORRIN32_DRIVERS=$driver \
  "$build/program/vantelo" --headless >"$work/station.log" 2>&1 &
station=$!

/usr/bin/python3 - "$station" "$port" "$work/flood/pictures/tarnix.jpg" \
  "$work/flood/config/Palomir/web-certificate.pem" "$rounds" "$flood_seconds" "$quiet_seconds" \
  "$pace_bound" <<'PY'
import os, resource, socket, ssl, subprocess, sys, threading, time

pid, port, picture, certificate = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
rounds, flood_seconds, quiet_seconds = int(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7])
pace_bound = float(sys.argv[8])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))

def rss_kib():
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS"))

# Picture times: the picture file's modification time, looked at every 5 ms on a thread.
times, stop = [], threading.Event()
def watch():
    last = None
    while not stop.is_set():
        try:
            stamp = os.stat(picture).st_mtime_ns
        except FileNotFoundError:
            stamp = None
        if stamp is not None and stamp != last:
            times.append(time.monotonic())
            last = stamp
        time.sleep(0.005)
threading.Thread(target=watch, daemon=True).start()

deadline = time.monotonic() + 30
while not (os.path.exists(certificate) and len(times) >= 2):
    if time.monotonic() > deadline:
        sys.exit("the station took no pictures or made no certificate within 30 s")
    time.sleep(0.1)

def gaps(begin, end):
    inside = [t for t in times if begin <= t <= end]
    return [b - a for a, b in zip(inside, inside[1:])]

def fetch_from_other_address():
    began = time.monotonic()
    run = subprocess.run(["curl", "-sS", "--noproxy", "*", "--interface", "127.0.0.2", "--cacert",
                          certificate, "-o", "/dev/null", "-w", "%{http_code}",
                          f"https://127.0.0.1:{port}/tarnix.jpg"], capture_output=True, text=True)
    return run.stdout, time.monotonic() - began

# A connection that stays open: a request begun and never ended, opened anew for each round as
# the server gives a request a minute.
def hold_connection():
    tls = ssl.create_default_context(cafile=certificate)
    raw = socket.create_connection(("127.0.0.1", port), source_address=("127.0.0.2", 0))
    held = tls.wrap_socket(raw, server_hostname="127.0.0.1")
    held.sendall(b"GET /tarnix.jpg HTTP/1.0\r\n")
    return held

failed = False
print(f"{'round':>5} {'quiet gap s':>12} {'flood gap s':>12} {'other ms':>9} "
      f"{'RSS before':>11} {'peak':>8} {'after':>8} KiB")
for round in range(1, rounds + 1):
    held = hold_connection()
    quiet_begin = time.monotonic()
    time.sleep(quiet_seconds)
    before = rss_kib()
    flood_begin = time.monotonic()
    idle = []
    for _ in range(1000):
        client = socket.socket()
        client.setblocking(False)
        client.connect_ex(("127.0.0.1", port))
        idle.append(client)
    time.sleep(0.2)
    for client in idle:
        try:
            client.send(b"\x16\x03\x01")
        except OSError:
            pass  # refused at once: beyond the connections one address may hold
    time.sleep(1)
    code, waited = fetch_from_other_address()
    peak = before
    while time.monotonic() < flood_begin + flood_seconds:
        peak = max(peak, rss_kib())
        time.sleep(0.1)
    flood_end = time.monotonic()
    for client in idle:
        client.close()
    time.sleep(2)
    after = rss_kib()
    held.close()
    quiet, flood = gaps(quiet_begin, flood_begin), gaps(flood_begin, flood_end)
    worst = max(flood, default=float("inf"))
    print(f"{round:>5} {max(quiet, default=0):>12.2f} {worst:>12.2f} {waited * 1000:>9.0f} "
          f"{before:>11} {peak:>8} {after:>8}", flush=True)
    if worst > pace_bound or code != "200" or waited > 2:
        failed = True
stop.set()
sys.exit(1 if failed else 0)
PY
