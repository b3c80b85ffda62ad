"""A headless station with the live view on, for the live view's tests and its benchmark."""

import os
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import time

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
