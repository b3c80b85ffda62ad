#!/usr/bin/env bash
# Serves one random tree from two builds of vantelo_webserve and sends both the same random
# requests, one per connection, comparing every byte of the answers: the check that a change to
# the web server's speed left its output as it was.
#
#   bash bench/webserver_same_bytes.sh BEFORE_BIN AFTER_BIN [REQUESTS] [SEED]
#
# The tree holds files of random sizes (the chunk boundaries among them), directories with dot
# files and odd names, links that stay inside and links that leave, and a named pipe; the requests
# are its paths and random mutations of them (escapes, "..", slashes, queries, Host, Range and
# If-Modified-Since headers, methods, bare LF line ends). Loopback only.
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 BEFORE_BIN AFTER_BIN [REQUESTS] [SEED]" >&2; exit 2; }
before=$1
after=$2
requests=${3:-3000}
seed=${4:-$RANDOM}

# shellcheck source=served_processes.sh
source "$(dirname "$0")/served_processes.sh"

/usr/bin/python3 - "$work" "$seed" <<'PY'
import os, random, sys
root, seed = sys.argv[1], int(sys.argv[2])
rng = random.Random(seed)
www = os.path.join(root, "www")
outside = os.path.join(root, "outside")
os.makedirs(outside)
with open(os.path.join(outside, "secret.txt"), "wb") as f:
    f.write(b"secret")
sizes = [0, 1, 16383, 16384, 16385, 32768, 10240, 102400, 1 << 20]
names = ["cam.jpg", "index.html", "INDEX.HTM", "notes.txt", "a b.png", "caf\u00e9.gif",
         "100%.bin", "q\"'.css", "a&b<c>.js", ".hidden", "x.tar.gz", "noext", "#hash"]
dirs = ["", "old", "old/2026", "sub dir", "odd<&>", ".dot"]
for d in dirs:
    os.makedirs(os.path.join(www, d), exist_ok=True)
for d in dirs:
    for name in rng.sample(names, 6):
        size = rng.choice(sizes) if rng.random() < 0.5 else rng.randrange(0, 300000)
        with open(os.path.join(www, d, name), "wb") as f:
            f.write(rng.randbytes(size))
os.symlink("cam.jpg", os.path.join(www, "old", "rel-link.jpg"))
os.symlink(os.path.join(www, "notes.txt"), os.path.join(www, "abs-link.txt"))
os.symlink(os.path.join(outside, "secret.txt"), os.path.join(www, "out-link.txt"))
os.symlink("../../outside", os.path.join(www, "old", "out-dir"))
os.symlink(os.path.join(www, "old"), os.path.join(www, "old-link"))
os.mkfifo(os.path.join(www, "pipe"))
os.chmod(os.path.join(www, "sub dir"), 0o555)
with open(os.path.join(www, "unreadable.bin"), "wb") as f:
    f.write(b"x" * 20000)
os.chmod(os.path.join(www, "unreadable.bin"), 0)
PY

"$before" "$work/www" 18461 2>/dev/null &
pids+=($!)
"$after" "$work/www" 18462 2>/dev/null &
pids+=($!)
wait_port 18461
wait_port 18462

/usr/bin/python3 - "$work/www" "$requests" "$seed" <<'PY'
import os, random, re, socket, sys, urllib.parse
www, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
date = re.compile(rb"Date: [^\r\n]*")
rng = random.Random(seed + 1)
paths = []
for top, subdirs, files in os.walk(www):
    rel = os.path.relpath(top, www)
    base = "/" if rel == "." else "/" + rel + "/"
    paths.append(base)
    paths += [base + name for name in files + subdirs]
paths = [p.encode("utf-8", "surrogateescape") for p in paths]
paths += [b"/missing.jpg", b"/old/../cam.jpg", b"/a..b", b"", b"/%2e%2e/x", b"/cam.jpg%2"]

def mutate(path):
    choice = rng.randrange(9)
    if choice == 0:
        return urllib.parse.quote_from_bytes(path, safe="/").encode()
    if choice == 1:
        return path + b"?x=" + str(rng.randrange(100)).encode()
    if choice == 2:
        return path.rstrip(b"/")
    if choice == 3:
        return path + b"/"
    if choice == 4:
        return path.replace(b"/", b"//", 1)
    if choice == 5 and path:
        i = rng.randrange(len(path))
        return path[:i] + b"%" + b"%02X" % path[i] + path[i + 1:]
    return path

def fetch(port, request):
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(request)
        chunks = []
        while True:
            data = s.recv(1 << 16)
            if not data:
                return b"".join(chunks)
            chunks.append(data)

differ = 0
for n in range(count):
    path = mutate(rng.choice(paths))
    method = rng.choice([b"GET", b"GET", b"HEAD", b"POST"])
    eol = b"\n" if rng.random() < 0.2 else b"\r\n"
    headers = [b"User-Agent: same-bytes"]
    if rng.random() < 0.5:
        headers.append(b"Host: " + rng.choice([b"cam.example", b"10.0.0.1:8080", b"[::1]:81", b"bad host"]))
    if rng.random() < 0.2:
        headers.append(b"Range: " + rng.choice([b"bytes=0-99", b"bytes=100-", b"bytes=-50",
                                                b"bytes=16380-16390", b"bytes=99999999-", b"bytes=x"]))
    if rng.random() < 0.1:
        headers.append(b"If-Modified-Since: " + rng.choice([b"Thu, 01 Jan 1970 00:00:00 GMT",
                                                            b"Sun, 06 Nov 2094 08:49:37 GMT", b"soon"]))
    request = method + b" " + path + b" HTTP/1.0" + eol + eol.join(headers) + eol + eol
    # A redirect without a Host header names the server's own port, which differs; so may the
    # second of the two answers' Date.
    a = date.sub(b"Date: DATE", fetch(18461, request).replace(b":18461", b":PORT"), count=1)
    b = date.sub(b"Date: DATE", fetch(18462, request).replace(b":18462", b":PORT"), count=1)
    if a != b:
        differ += 1
        if differ <= 5:
            print("differ:", request, len(a), len(b), a[:120], b[:120])
print(f"{count} requests (seed {seed}): {count - differ} answered alike, {differ} differ")
sys.exit(1 if differ else 0)
PY
