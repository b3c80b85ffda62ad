"""A headless station with the live view on, for the live view's tests and its benchmark."""

import json
import os
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import urllib.request

BOUNDARY = b"--vantelo-live-picture"


def free_port():
    """A free port the WebServerPort setting can name (1..32767), below the ephemeral range."""
    for port in random.sample(range(20000, 32000), 200):
        with socket.socket() as probe:
            try:
                probe.bind(("0.0.0.0", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port")


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Station:
    """A headless station with the live view on, over a virtual camera, in a directory of its
    own; stopped by its PID. `more_settings` is further INI text, in which {www} stands for the
    served directory."""

    def __init__(self, program, camera, live_lines=(), more_settings=""):
        self.root = tempfile.mkdtemp(prefix="vantelo-live-")
        self.port = free_port()
        self.picture = os.path.join(self.root, "www", "tarnix.jpg")
        os.makedirs(os.path.join(self.root, "www"))
        store = os.path.join(self.root, "config", "Palomir", "Vantelo.ini")
        os.makedirs(os.path.dirname(store))
        with open(store, "w", encoding="utf-8") as ini:
            ini.write("[Settings]\nAutoStart=True\n"
                      f"TargetDirectoryOfImage={self.picture}\nCaptureRate=1\nScale=1\n"
                      f"WebServer=True\nWebServerPort={self.port}\nSoundSetting=0\n"
                      "[Live]\nEnabled=True\n" + "".join(line + "\n" for line in live_lines) +
                      more_settings.format(www=os.path.join(self.root, "www")))
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                   XDG_DATA_HOME=os.path.join(self.root, "data"),
                   XDG_RUNTIME_DIR=self.root, QT_QPA_PLATFORM="offscreen",
                   KORRIN32_DRIVERS=f"virtual:{camera}")
        self.log = open(os.path.join(self.root, "station.log"), "wb")
        self.process = subprocess.Popen([program], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.1)
        self.stop()
        raise RuntimeError("the station did not start listening")

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def stop(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)


class ChromiumPage:
    """Headless Chromium with a fresh profile, driven through its DevTools protocol."""

    COUNTER = """new Promise(resolve => {
      const img = document.getElementById('live');
      const canvas = document.createElement('canvas');
      canvas.width = 160; canvas.height = 90;
      const context = canvas.getContext('2d', {willReadFrequently: true});
      let last = -1, drawn = 0;
      const end = performance.now() + SECONDS * 1000;
      function look() {
        if (img.naturalWidth > 0) {
          context.drawImage(img, 0, 0, canvas.width, canvas.height);
          const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
          let hash = 0;
          for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i]) | 0;
          if (hash !== last) { drawn++; last = hash; }
        }
        if (performance.now() < end) requestAnimationFrame(look); else resolve(drawn);
      }
      requestAnimationFrame(look);
    })"""

    def __init__(self, url, arguments=()):
        self.url = url
        self.arguments = list(arguments)

    def count_pictures_drawn(self, seconds):
        import websocket  # Debian's python3-websocket
        profile = tempfile.mkdtemp(prefix="vantelo-chromium-")
        arguments = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", f"--user-data-dir={profile}",
                     "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                     *self.arguments, self.url]
        if os.geteuid() == 0:
            arguments.insert(1, "--no-sandbox")
        browser = subprocess.Popen(arguments, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            port_file = os.path.join(profile, "DevToolsActivePort")
            deadline = time.monotonic() + 30
            while not os.path.exists(port_file) and time.monotonic() < deadline:
                time.sleep(0.1)
            with open(port_file, encoding="ascii") as active:
                port = int(active.readline())
            target = None
            while target is None and time.monotonic() < deadline:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list",
                                            timeout=5) as listing:
                    pages = [t for t in json.load(listing) if t["type"] == "page"]
                target = pages[0] if pages else time.sleep(0.1)
            connection = websocket.create_connection(target["webSocketDebuggerUrl"],
                                                     timeout=seconds + 30)
            # The image must be there before counting starts; the page may still be loading,
            # which destroys the context an evaluation runs in.
            shown = False
            request_id = 0
            while not shown and time.monotonic() < deadline:
                request_id += 1
                try:
                    shown = self.evaluate(connection, request_id, """new Promise(resolve => {
                      const img = document.getElementById('live');
                      if (!img) { resolve(false); return; }
                      const wait = () => img.naturalWidth > 0 ? resolve(true)
                                                              : setTimeout(wait, 50);
                      wait(); })""")
                except RuntimeError:
                    time.sleep(0.1)
            drawn = self.evaluate(connection, request_id + 1,
                                  self.COUNTER.replace("SECONDS", str(seconds)))
            connection.close()
            return drawn
        finally:
            os.kill(browser.pid, signal.SIGTERM)
            browser.wait(timeout=15)
            shutil.rmtree(profile, ignore_errors=True)

    @staticmethod
    def evaluate(connection, request_id, expression):
        connection.send(json.dumps({"id": request_id, "method": "Runtime.evaluate",
                                    "params": {"expression": expression,
                                               "awaitPromise": True, "returnByValue": True}}))
        while True:
            answer = json.loads(connection.recv())
            if answer.get("id") == request_id:
                if "result" not in answer or "value" not in answer["result"]["result"]:
                    raise RuntimeError(f"DevTools answered {answer}")
                return answer["result"]["result"]["value"]
