#!/usr/bin/env bash
# Renders the server's index of a tree of oddly named files in headless Chromium, writes a
# screenshot, and checks the page Chromium built: one link per entry, each with the href that
# opens that entry (not run by CI, which would have to install Chromium).
#   bash webserver/tests/browser_screenshot.sh [BUILD_DIR] [OUT.png]
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/normal}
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

www=$work/www
mkdir -p "$www/old" "$www/sub dir" "$www/hash#dir" "$www/été"
head -c 10240 /dev/urandom > "$www/cam.jpg"
echo "station notes" > "$www/notes.txt"
echo "hidden" > "$www/.hidden"
for name in "a&b<c>.txt" "100%.txt" 'say "cheese".txt' "it's.txt" "a+b=c.txt" "question?.txt" \
  "日本語.txt" "euro €.txt" "sub dir/inner.txt"; do
  printf 'bytes of %s' "$name" > "$www/$name"
done

"$build/webserver/vantelo_webserve" "$www" "$port" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
  sleep 0.05
done

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/profile")
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
url="http://127.0.0.1:$port/"
chromium "${flags[@]}" --window-size=800,400 --screenshot="$out" "$url" 2>"$work/chromium.log"
echo "screenshot: $out"
rm -rf "$work/profile"
chromium "${flags[@]}" --dump-dom "$url" >"$work/dom.html" 2>>"$work/chromium.log"

# Every visible entry of the home directory is one link; following its href (as the browser
# resolves it) opens that entry: a file's bytes, or a directory's index.
/usr/bin/python3 - "$www" "$url" "$work/dom.html" <<'EOF'
import html.parser, os, sys, urllib.parse, urllib.request

www, base, dom = sys.argv[1:4]

class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.text, self.href = [], "", None
    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.href, self.text = dict(attrs).get("href"), ""
    def handle_data(self, data):
        if self.href is not None:
            self.text += data
    def handle_endtag(self, tag):
        if tag == "a" and self.href is not None:
            self.links.append((self.href, self.text))
            self.href = None

parser = Links()
parser.feed(open(dom, encoding="utf-8").read())
entries = sorted(n for n in os.listdir(www) if not n.startswith("."))
shown = sorted(text.rstrip("/") for _, text in parser.links)
if shown != entries:
    sys.exit(f"links {shown} do not match the entries {entries}")
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
for href, text in parser.links:
    name = text.rstrip("/")
    target = urllib.parse.urljoin(base, href)
    body = opener.open(target, timeout=20).read()
    path = os.path.join(www, name)
    if os.path.isdir(path):
        if f"Index of: /{name}/".encode() not in body:
            sys.exit(f"{target} is not the index of {name}")
    elif body != open(path, "rb").read():
        sys.exit(f"{target} does not give the bytes of {name}")
    print(f"ok  {href!r:28} opens {name}")
print(f"{len(parser.links)} links, every one opens its entry")
EOF
