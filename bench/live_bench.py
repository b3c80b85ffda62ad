#!/usr/bin/python3
"""The live view's processor time, side by side in one run: a station on a 1280 x 720 YUYV
virtual camera with 1 and with 20 viewers at 10 pictures a second, one on the MJPEG camera (whose
frames go out as they are) with 1 and 20, and ffmpeg serving the same MJPEG frames as mpjpeg to
one viewer (`ffmpeg -re -f mjpeg -i FRAMES -c copy -f mpjpeg -listen 1 URL`). Beside them, the
library alone grabbing frames of each virtual camera at the live rate, in a process of its own: what
a real camera does in its own hardware (the virtual MJPEG camera compresses every frame it
delivers), so that the station's own share can be told from its camera's. The stations are
measured on the same cameras replaying their first REPLAY frames (",replay="), whose grabs cost
the copy out of a driver's buffer as a real camera's do.

Each figure is the server's own user and system time (from /proc) over the measured seconds, as
a share of one core, and per picture delivered to a viewer. The viewers are sockets of this
process, read with one selector, so they cost the server nothing but the sending.

    /usr/bin/python3 bench/live_bench.py [BUILD_DIR]   (default build/normal); SECONDS per run (20)
"""

import ctypes
import os
import selectors
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "program", "tests"))
from live_station import BOUNDARY, Station, free_port  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "normal")
VANTELO = os.path.join(BUILD, "program", "vantelo")
SECONDS = float(os.environ.get("SECONDS_PER_RUN", "20"))
TICKS = os.sysconf("SC_CLK_TCK")
# One second of frames at the live rate, drawn once; the station then copies them as they come.
REPLAY = 10


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def connect(port, request):
    for _ in range(100):
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=5)
            sock.sendall(request)
            return sock
        except OSError:
            time.sleep(0.05)
    raise RuntimeError(f"nothing listens on {port}")


def watch(pid, sockets, seconds, marker=BOUNDARY, warmup=2.0):
    """Reads every socket for warmup + seconds; the server's processor time and the pictures
    (each counted by its `marker`) delivered over the last `seconds`."""
    selector = selectors.DefaultSelector()
    counts = {}
    tails = {}
    for sock in sockets:
        sock.setblocking(False)
        selector.register(sock, selectors.EVENT_READ)
        counts[sock] = 0
        tails[sock] = b""
    started = time.monotonic()
    measuring = False
    cpu_start = 0.0
    while True:
        now = time.monotonic()
        if not measuring and now - started >= warmup:
            measuring = True
            cpu_start = cpu_seconds(pid)
            counts = dict.fromkeys(counts, 0)
            measure_start = now
        if measuring and now - measure_start >= seconds:
            break
        for key, _ in selector.select(timeout=0.1):
            data = key.fileobj.recv(1 << 20)
            if not data:
                selector.unregister(key.fileobj)
                continue
            joined = tails[key.fileobj] + data
            counts[key.fileobj] += joined.count(marker)
            tails[key.fileobj] = joined[-len(marker) + 1:]
    cpu = cpu_seconds(pid) - cpu_start
    selector.close()
    return cpu, sum(counts.values())


def grab_frames(camera, fps, seconds):
    """Runs in a process of its own: the library grabbing frames of `camera` at `fps` for
    `seconds`, as the live view does when no preview frame serves."""
    os.environ["KORRIN32_DRIVERS"] = f"virtual:{camera}"
    library = ctypes.CDLL(os.path.join(BUILD, "medialib", "libkorrin32.so"))
    window = library.MIPTVCreateCaptureWindow(0, 0, 160, 120, 0, 0)
    if window == 0 or library.MIPTVDriverConnect(window, 0, None) == 0:
        raise RuntimeError(f"no virtual camera {camera}")
    library.MIPTVInitImageBuf(1920 * 1080 * 3)
    deadline = time.monotonic() + seconds
    tick = time.monotonic()
    while tick < deadline:
        library.MIPTVGrabFrame(window)
        tick += 1 / fps
        time.sleep(max(0.0, tick - time.monotonic()))
    library.MIPTVCloseCapture(window)


def camera_alone(camera, fps):
    """The processor time of the library grabbing `camera`'s frames at `fps` for SECONDS, as a
    share of one core (the process's start and end not counted)."""
    grabber = subprocess.Popen([sys.executable, os.path.abspath(__file__), BUILD, "--grab",
                                camera, str(fps), str(SECONDS + 4)])
    try:
        time.sleep(2)
        start = cpu_seconds(grabber.pid)
        time.sleep(SECONDS)
        cpu = cpu_seconds(grabber.pid) - start
    finally:
        grabber.wait(timeout=30)
    share = 100 * cpu / SECONDS
    print(f"{'library alone, ' + camera:<34} {fps:>3} frames/s {share:37.2f} % of a core",
          flush=True)
    return cpu


def report(name, viewers, cpu, delivered):
    share = 100 * cpu / SECONDS
    per_frame = 1e6 * cpu / delivered if delivered else float("nan")
    rate = delivered / SECONDS / viewers
    print(f"{name:<34} {viewers:>3} viewers {rate:6.1f} pictures/s each "
          f"{share:6.2f} % of a core {per_frame:8.1f} us per delivered picture", flush=True)
    return per_frame


def station_runs(camera):
    station = Station(VANTELO, camera, ["FrameRate=10"])
    results = {}
    try:
        time.sleep(2)
        request = b"GET /live.mjpg HTTP/1.0\r\n\r\n"
        # The station itself (its tick, the preview) with nobody watching, for the difference.
        idle, _ = watch(station.process.pid, [], SECONDS)
        results[0] = (idle, 0)
        print(f"{'vantelo, ' + camera:<34}   0 viewers {100 * idle / SECONDS:38.2f} % of a core")
        for viewers in (1, 20):
            sockets = [connect(station.port, request) for _ in range(viewers)]
            cpu, delivered = watch(station.process.pid, sockets, SECONDS)
            results[viewers] = (cpu, delivered)
            report(f"vantelo, {camera}", viewers, cpu, delivered)
            for sock in sockets:
                sock.close()
            time.sleep(1)
        # The camera's own frames, as the MJPEG station sends them, for ffmpeg to serve.
        frames = b""
        if camera.startswith("mjpeg"):
            sock = connect(station.port, request)
            sock.settimeout(10)
            while frames.count(BOUNDARY) < 10 * SECONDS + 60:
                frames += sock.recv(1 << 20)
            sock.close()
    finally:
        station.stop()
    return results, frames


def ffmpeg_run(stream):
    """ffmpeg serving the pictures of `stream` (our multipart stream) as mpjpeg at 10 a second."""
    with tempfile.TemporaryDirectory(prefix="vantelo-live-bench-") as scratch:
        pictures = os.path.join(scratch, "frames.mjpeg")
        with open(pictures, "wb") as out:
            for part in stream.split(BOUNDARY)[1:-1]:
                out.write(part.split(b"\r\n\r\n", 1)[1].rstrip(b"\r\n"))
        port = free_port()
        ffmpeg = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "mjpeg",
             "-framerate", "10", "-i", pictures, "-c:v", "copy", "-f", "mpjpeg", "-listen", "1",
             f"http://127.0.0.1:{port}/live.mjpg"], stdout=subprocess.DEVNULL)
        try:
            sock = connect(port, b"GET /live.mjpg HTTP/1.0\r\n\r\n")
            # ffmpeg's boundary is its own; its parts are told by their type line.
            cpu, delivered = watch(ffmpeg.pid, [sock], SECONDS, b"Content-type: image/jpeg")
            sock.close()
        finally:
            os.kill(ffmpeg.pid, signal.SIGTERM)
            ffmpeg.wait(timeout=15)
    return cpu, delivered


def main():
    yuyv, _ = station_runs(f"yuyv-1280x720,replay={REPLAY}")
    mjpeg, frames = station_runs(f"mjpeg-1280x720,replay={REPLAY}")
    theirs = report("ffmpeg -f mpjpeg -listen 1", 1, *ffmpeg_run(frames))
    camera = {name: camera_alone(name, 10)
              for name in ("yuyv-1280x720", "mjpeg-1280x720", f"mjpeg-1280x720,replay={REPLAY}")}
    one_cpu, twenty_cpu = yuyv[1][0], yuyv[20][0]
    print()
    print(f"YUYV: 20 viewers cost {twenty_cpu / one_cpu:.2f}x one viewer, "
          f"{100 * twenty_cpu / SECONDS:.1f} % of a core")
    print(f"YUYV, 20 viewers above the idle station: "
          f"{100 * (twenty_cpu - yuyv[0][0]) / SECONDS:.1f} % of a core")
    print(f"MJPEG pass-through, 20 viewers: {100 * mjpeg[20][0] / SECONDS:.1f} % of a core, "
          f"{100 * (mjpeg[20][0] - mjpeg[0][0]) / SECONDS:.1f} % above the idle station, on a "
          f"camera replaying {REPLAY} frames; drawing and compressing every frame instead costs "
          f"{100 * (camera['mjpeg-1280x720'] - camera[f'mjpeg-1280x720,replay={REPLAY}']) / SECONDS:.1f} "
          f"% more")
    for name, (cpu, delivered) in (("YUYV", yuyv[20]), ("MJPEG", mjpeg[20])):
        print(f"{name}, 20 viewers, per delivered picture: "
              f"{1e6 * cpu / delivered / theirs:.2f}x ffmpeg's")


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[2] == "--grab":
        grab_frames(sys.argv[3], float(sys.argv[4]), float(sys.argv[5]))
    else:
        main()
