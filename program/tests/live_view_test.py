#!/usr/bin/python3
"""The live view of a running station, watched by real clients on 127.0.0.1: curl, ffmpeg,
headless Chromium through its DevTools protocol, and plain sockets as many viewers at once.

    live_view_test.py PATH_TO_VANTELO
"""

import os
import re
import socket
import subprocess
import sys
import threading
import time
import unittest
import urllib.request

from live_station import BOUNDARY, ChromiumPage, Station, resident_kib

VANTELO = sys.argv.pop(1) if len(sys.argv) > 1 else "vantelo"
LIVE_RATE = 10


def parts_of(stream):
    """The parts of a multipart body: (headers, body) each; the last one may be cut."""
    parts = []
    position = stream.find(BOUNDARY)
    while position >= 0:
        head_end = stream.find(b"\r\n\r\n", position)
        if head_end < 0:
            break
        headers = stream[position + len(BOUNDARY) + 2:head_end].decode("ascii")
        length = int(re.search(r"Content-Length: (\d+)", headers).group(1))
        body = stream[head_end + 4:head_end + 4 + length]
        if len(body) < length:
            break
        parts.append((headers, body))
        position = stream.find(BOUNDARY, head_end + 4 + length)
    return parts


class Viewer(threading.Thread):
    """A socket that asks for the stream and, when it reads, counts the parts it takes."""

    def __init__(self, station, reads):
        super().__init__(daemon=True)
        self.sock = socket.create_connection(("127.0.0.1", station.port), timeout=30)
        self.sock.sendall(b"GET /live.mjpg HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
        self.reads = reads
        self.received = bytearray()
        self.stopping = threading.Event()
        if not reads:
            # The system is to keep nothing for us either: only the station's own bound counts.
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)

    def run(self):
        while self.reads and not self.stopping.is_set():
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                break
            if not chunk:
                break
            self.received += chunk

    def parts_between(self, start, end):
        return self.received[start:end].count(BOUNDARY)

    def close(self):
        self.stopping.set()
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass  # already reset by the station
        if self.reads:
            self.join(timeout=10)
        self.sock.close()


class YuyvCameraClients(unittest.TestCase):
    """A 1280 x 720 YUYV camera, as curl, ffmpeg and Chromium watch it."""

    @classmethod
    def setUpClass(cls):
        cls.station = Station(VANTELO, "yuyv-1280x720")

    @classmethod
    def tearDownClass(cls):
        cls.station.stop()

    def test_curl_reads_parts_with_their_lengths(self):
        result = subprocess.run(["curl", "-s", "-D", "-", "--max-time", "3",
                                 self.station.url("/live.mjpg")],
                                capture_output=True, check=False, timeout=20)
        head, _, body = result.stdout.partition(b"\r\n\r\n")
        self.assertIn(b"Content-Type: multipart/x-mixed-replace; boundary=vantelo-live-picture",
                      head)
        parts = parts_of(body)
        self.assertGreaterEqual(len(parts), 2 * LIVE_RATE)
        for headers, picture in parts:
            self.assertIn("Content-Type: image/jpeg", headers)
            self.assertEqual(picture[:2], b"\xff\xd8")
            self.assertEqual(picture[-2:], b"\xff\xd9")

    def test_ffmpeg_decodes_every_frame(self):
        result = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "mpjpeg",
                                 "-i", self.station.url("/live.mjpg"), "-frames:v", "50",
                                 "-f", "framemd5", "-"],
                                capture_output=True, check=False, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        frames = [line for line in result.stdout.splitlines() if not line.startswith(b"#")]
        self.assertEqual(len(frames), 50)
        self.assertIn(b"1280x720", result.stdout)

    def test_head_answers_the_stream_head_alone(self):
        request = urllib.request.Request(self.station.url("/live.mjpg"), method="HEAD")
        with urllib.request.urlopen(request, timeout=10) as response:
            self.assertTrue(response.headers["Content-Type"].startswith("multipart/x-mixed"))
            self.assertEqual(response.read(), b"")

    def test_page_is_whole_without_outside_resources(self):
        with urllib.request.urlopen(self.station.url("/live.html"), timeout=10) as response:
            page = response.read().decode("utf-8")
            self.assertEqual(int(response.headers["Content-Length"]), len(page.encode()))
        self.assertIn('name="viewport"', page)
        self.assertIn('src="/live.mjpg"', page)
        self.assertIn('href="/tarnix.jpg"', page)
        self.assertNotRegex(page, r"(src|href)=\"(https?:)?//")

    def test_chromium_draws_the_live_rate(self):
        drawn = ChromiumPage(self.station.url("/live.html")).count_pictures_drawn(10)
        self.assertGreaterEqual(drawn, 0.8 * LIVE_RATE * 10)


class ManyViewers(unittest.TestCase):
    """20 viewers that read and 5 that never do, on a station that captures every second."""

    READERS = 20
    IDLE = 5

    def test_readers_get_the_rate_and_nobody_stalls_the_station(self):
        station = Station(VANTELO, "rgb24-320x240", [f"MaxViewers={self.READERS + self.IDLE}"])
        try:
            self.watch(station)
        finally:
            station.stop()

    @staticmethod
    def pictures_written(station, seconds):
        """The pictures the station writes in `seconds`, and the peak resident size meanwhile."""
        written, peak = set(), 0
        started = time.monotonic()
        while time.monotonic() - started < seconds:
            try:
                written.add(os.stat(station.picture).st_mtime_ns)
            except FileNotFoundError:
                pass
            peak = max(peak, resident_kib(station.process.pid))
            time.sleep(0.05)
        return len(written), peak

    def watch(self, station):
        pid = station.process.pid
        time.sleep(1)
        alone, before = self.pictures_written(station, 10)
        viewers = [Viewer(station, reads=i < self.READERS)
                   for i in range(self.READERS + self.IDLE)]
        for viewer in viewers:
            viewer.start()
        with socket.create_connection(("127.0.0.1", station.port), timeout=10) as extra:
            extra.sendall(b"GET /live.mjpg HTTP/1.0\r\n\r\n")
            refused = extra.recv(4096)
        self.assertTrue(refused.startswith(b"HTTP/1.0 503 "), refused)
        self.assertIn(b"\r\nRetry-After: ", refused)

        time.sleep(2)
        marks = [len(v.received) for v in viewers]
        watched, peak = self.pictures_written(station, 10)
        ends = [len(v.received) for v in viewers]
        for viewer, start, end in zip(viewers[:self.READERS], marks, ends):
            self.assertGreaterEqual(viewer.parts_between(start, end), 0.8 * LIVE_RATE * 10)
        # The captures keep the pace they have without viewers.
        self.assertGreaterEqual(watched, alone - 1)
        # Every viewer holds one picture at most, plus its bounded send buffer.
        self.assertLess(peak - before, 64 * 1024)
        for viewer in viewers:
            viewer.close()
        time.sleep(2)
        self.assertLess(resident_kib(pid) - before, 16 * 1024)


class PageOfAnArchiveWithMotion(unittest.TestCase):
    """The viewer page of a station that archives under its home directory, makes films of its
    days and watches for motion, on a camera that an object crosses 5 s after it starts."""

    FILMS = ["2026-12-10.mp4", "2026-12-11.mp4", "2026-12-12.mp4", "2026-12-13.mp4",
             "2026-12-14.mp4", "2026-12-15.mp4", "2026-12-16.mp4", "2026-12-17.mp4"]

    def test_page_links_the_newest_films_and_marks_the_last_motion(self):
        station = Station(VANTELO, "yuyv-1280x720,scene=object-fast", more_settings=(
            "[Picture]\nArchiveDirectory={www}/archive\n[Motion]\nEnabled=True\n"))
        try:
            archive = os.path.join(station.root, "www", "archive")
            os.makedirs(archive, exist_ok=True)
            for name in self.FILMS + ["notes.mp4", ".2026-12-18.mp4.part"]:
                with open(os.path.join(archive, name), "wb") as film:
                    film.write(b"\0\0\0\x18ftypmp42")
            page = self.page(station)
            self.assertIn('<span id="motion">last motion: none yet</span>', page)
            # A week of films, newest first; other files of the archive are no films.
            films = re.search(r'<p id="films">(.*?)</p>', page).group(1)
            days = re.findall(r'<a href="/archive/([^"]+)">([^<]+)</a>', films)
            self.assertEqual(days, [(name, name[:-4]) for name in reversed(self.FILMS[1:])])
            with urllib.request.urlopen(station.url("/archive/" + days[0][0]),
                                        timeout=10) as film:
                self.assertEqual(film.headers["Content-Type"], "video/mp4")
            # The object comes in 5 s after the camera starts; the mark links its picture.
            deadline = time.monotonic() + 40
            while "none yet</span>" in page and time.monotonic() < deadline:
                time.sleep(0.5)
                page = self.page(station)
            mark = re.search(r'last motion: <a href="([^"]+)">([-0-9: ]+)</a>', page)
            self.assertIsNotNone(mark, page)
            self.assertRegex(mark.group(1), r"^/archive/\d{4}-\d\d-\d\d/\d{6}-motion\.jpg$")
            with urllib.request.urlopen(station.url(mark.group(1)), timeout=10) as picture:
                self.assertEqual(picture.read(2), b"\xff\xd8")
        finally:
            station.stop()

    @staticmethod
    def page(station):
        with urllib.request.urlopen(station.url("/live.html"), timeout=10) as response:
            return response.read().decode("utf-8")


if __name__ == "__main__":
    unittest.main(verbosity=2)
