#!/usr/bin/python3
"""A running station with HTTPS and a password, watched by real clients on 127.0.0.1: curl with
the certificate the station made, ffmpeg reading the live stream over https, and headless
Chromium trusting that certificate's key, logged in, drawing the live page.

    https_live_view_test.py PATH_TO_VANTELO
"""

import base64
import hashlib
import os
import subprocess
import sys
import unittest

from live_station import BOUNDARY, ChromiumPage, Station

VANTELO = sys.argv.pop(1) if len(sys.argv) > 1 else "vantelo"
USER, PASSWORD = "ann", "garden view"


def scrypt_entry(password):
    """A Users hash made with Python's own scrypt, in the form the station reads."""
    salt = os.urandom(16)
    digest = hashlib.scrypt(password.encode(), salt=salt, n=1 << 10, r=8, p=1, dklen=32)
    encode = lambda data: base64.b64encode(data).decode().rstrip("=")
    return f"$scrypt$ln=10,r=8,p=1${encode(salt)}${encode(digest)}"


class HttpsStation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.station = Station(VANTELO, "mjpeg-1280x720", (), "[Web]\nTLS=True\n"
                              f"Users={USER}:{scrypt_entry(PASSWORD)}\n")
        cls.certificate = os.path.join(cls.station.root, "config", "Palomir",
                                       "web-certificate.pem")
        cls.url = f"https://127.0.0.1:{cls.station.port}"

    @classmethod
    def tearDownClass(cls):
        cls.station.stop()

    def curl(self, *arguments):
        return subprocess.run(["curl", "-sS", "--noproxy", "*", "--cacert", self.certificate,
                               *arguments], capture_output=True, check=False, timeout=30)

    def test_the_key_is_private_and_the_fingerprint_logged(self):
        key = os.path.join(os.path.dirname(self.certificate), "web-key.pem")
        self.assertEqual(os.stat(key).st_mode & 0o777, 0o600)
        fingerprint = subprocess.run(
            ["openssl", "x509", "-in", self.certificate, "-noout", "-fingerprint", "-sha256"],
            capture_output=True, check=True, text=True).stdout.strip().split("=")[1]
        with open(os.path.join(self.station.root, "station.log"), encoding="utf-8") as log:
            self.assertIn(f"(SHA-256 fingerprint {fingerprint})", log.read())

    def test_curl_needs_the_password_for_the_stream(self):
        refused = self.curl("-o", "/dev/null", "-w", "%{http_code}", self.url + "/live.mjpg")
        self.assertEqual(refused.stdout, b"401")
        stream = self.curl("--max-time", "2", "-u", f"{USER}:{PASSWORD}", self.url + "/live.mjpg")
        self.assertGreaterEqual(stream.stdout.count(BOUNDARY), 5)
        self.assertIn(b"\xff\xd8", stream.stdout)

    def test_ffmpeg_reads_the_stream_over_https(self):
        result = subprocess.run(
            ["ffmpeg", "-nostdin", "-v", "error", "-f", "mpjpeg", "-ca_file", self.certificate,
             "-tls_verify", "1", "-i",
             f"https://{USER}:{PASSWORD.replace(' ', '%20')}@127.0.0.1:{self.station.port}"
             "/live.mjpg", "-frames:v", "20", "-f", "framemd5", "-"],
            capture_output=True, check=False, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        frames = [line for line in result.stdout.splitlines() if not line.startswith(b"#")]
        self.assertEqual(len(frames), 20)

    def test_chromium_trusting_the_certificate_draws_the_live_page(self):
        spki = subprocess.run(
            f"openssl x509 -in '{self.certificate}' -pubkey -noout | openssl pkey -pubin "
            "-outform der | openssl dgst -sha256 -binary | base64", shell=True,
            capture_output=True, check=True, text=True).stdout.strip()
        page = ChromiumPage(
            f"https://{USER}:{PASSWORD.replace(' ', '%20')}@127.0.0.1:{self.station.port}"
            "/live.html", [f"--ignore-certificate-errors-spki-list={spki}"])
        self.assertGreaterEqual(page.count_pictures_drawn(3), 10)


if __name__ == "__main__":
    unittest.main()
