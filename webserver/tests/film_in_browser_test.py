#!/usr/bin/python3
"""A day's film in headless Chromium through the station's web server: the browser plays it in a
plain <video> element and seeks to its middle (currentTime set, seeked fires, a frame is drawn).

    film_in_browser_test.py VANTELO_WEBSERVE VANTELO_TIMELAPSE
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

WEBSERVE, TIMELAPSE = sys.argv[1], sys.argv[2]
DAY = "2026-03-14"
PICTURES = 100  # 4 s at 25 frames a second

SEEK_TO_THE_MIDDLE = """new Promise(resolve => {
  const film = document.getElementById('film');
  const giveUp = setTimeout(() => resolve(JSON.stringify({error: 'no seek',
      readyState: film.readyState, networkState: film.networkState})), 30000);
  const seek = () => {
    film.addEventListener('seeked', () => {
      const canvas = document.createElement('canvas');
      canvas.width = film.videoWidth;
      canvas.height = film.videoHeight;
      const context = canvas.getContext('2d');
      context.drawImage(film, 0, 0);
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let lit = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 90) lit++;
      clearTimeout(giveUp);
      resolve(JSON.stringify({duration: film.duration, time: film.currentTime,
                              width: film.videoWidth, lit: lit, pixels: data.length / 4}));
    }, {once: true});
    film.currentTime = film.duration / 2;
  };
  if (film.readyState >= 1) seek(); else film.addEventListener('loadedmetadata', seek, {once: true});
  film.play().catch(() => {});
})"""


def free_port():
    """A port nothing listens on, within the server's 1..32767 (the system's picks lie above)."""
    for port in range(20000 + os.getpid() % 10000, 32768, 7):
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port")


def make_film(home):
    """A day of moving test pictures in the archive under `home`, and its film beside it."""
    day = os.path.join(home, "archive", DAY)
    os.makedirs(day)
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=320x240:rate=25", "-frames:v", str(PICTURES),
                    os.path.join(day, "n%03d.jpg")], check=True)
    for index in range(PICTURES):
        second = index * 30
        os.rename(os.path.join(day, f"n{index + 1:03d}.jpg"),
                  os.path.join(day, f"{second // 3600:02d}{second // 60 % 60:02d}"
                                    f"{second % 60:02d}.jpg"))
    subprocess.run([TIMELAPSE, os.path.join(home, "archive"), DAY], check=True,
                   stderr=subprocess.DEVNULL)
    with open(os.path.join(home, "film.html"), "w", encoding="utf-8") as page:
        page.write(f'<html><body><video id="film" src="archive/{DAY}.mp4" muted playsinline>'
                   "</video></body></html>")


def evaluate(connection, expression):
    """The value the expression's promise gives (as JSON text, which carries every number); None
    while the page, or its film element, is not there yet."""
    connection.send(json.dumps({"id": 1, "method": "Runtime.evaluate",
                                "params": {"expression": expression, "awaitPromise": True,
                                           "returnByValue": True}}))
    while True:
        answer = json.loads(connection.recv())
        if answer.get("id") == 1:
            result = answer.get("result", {})
            return None if "exceptionDetails" in result else result.get("result", {}).get("value")


def seek_in_browser(url):
    import websocket  # Debian's python3-websocket
    profile = tempfile.mkdtemp(prefix="vantelo-film-chromium-")
    arguments = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--autoplay-policy=no-user-gesture-required",
                 f"--user-data-dir={profile}", "--remote-debugging-address=127.0.0.1",
                 "--remote-debugging-port=0", url]
    if os.geteuid() == 0:
        arguments.insert(1, "--no-sandbox")
    browser = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        port_file = os.path.join(profile, "DevToolsActivePort")
        while not os.path.exists(port_file) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(port_file, encoding="ascii") as active:
            port = int(active.readline())
        while True:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as listing:
                pages = [t for t in json.load(listing) if t["type"] == "page" and t["url"] == url]
            if pages or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        connection = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=60)
        result = None
        deadline = time.monotonic() + 60
        while result is None and time.monotonic() < deadline:
            # The page may still be loading, which destroys the context an evaluation runs in.
            result = evaluate(connection, SEEK_TO_THE_MIDDLE)
            if result is None:
                time.sleep(0.2)
        connection.close()
        return None if result is None else json.loads(result)
    finally:
        os.kill(browser.pid, signal.SIGTERM)
        browser.wait(timeout=15)
        shutil.rmtree(profile, ignore_errors=True)


class FilmInBrowser(unittest.TestCase):
    def test_plays_and_seeks_to_the_middle(self):
        home = tempfile.mkdtemp(prefix="vantelo-film-")
        port = free_port()
        server = None
        try:
            make_film(home)
            server = subprocess.Popen([WEBSERVE, home, str(port)], stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.1)
            seen = seek_in_browser(f"http://127.0.0.1:{port}/film.html")
            self.assertIsNotNone(seen)
            self.assertNotIn("error", seen, seen)
            self.assertAlmostEqual(seen["duration"], PICTURES / 25, places=2)
            self.assertAlmostEqual(seen["time"], PICTURES / 50, delta=0.05)
            self.assertEqual(seen["width"], 320)
            self.assertGreater(seen["lit"], seen["pixels"] // 2, seen)  # a picture, not black
        finally:
            if server is not None:
                os.kill(server.pid, signal.SIGTERM)
                server.wait(timeout=15)
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
