"""TLS clients that hang up at every moment of an exchange with the server on 127.0.0.1:PORT:
in the handshake, after it, after the request, in the middle of the response and after it but
before the server's close, each with a reset and with a plain close, ROUNDS times.

    tls_hangups.py PORT PATH ROUNDS
"""
import socket
import ssl
import struct
import sys

port, path, rounds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE


def hang_up(sock, reset):
    if reset:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def exchange(stage, reset):
    raw = socket.create_connection(("127.0.0.1", port))
    if stage == "hello":
        # A ClientHello's record header and the start of its body, no more.
        raw.sendall(bytes.fromhex("16030100c8010000c40303"))
        hang_up(raw, reset)
        return
    tls = context.wrap_socket(raw)
    if stage != "handshake":
        tls.sendall(b"GET " + path.encode() + b" HTTP/1.0\r\n\r\n")
        if stage == "response":
            tls.recv(1000)
        elif stage == "before close":
            received = b""
            while b"\r\n\r\n" not in received or len(received) < 2000:
                received += tls.recv(65536)
        elif stage == "garbage":
            raw.sendall(b"\x17\x03\x03\x00\x10" + b"\x00" * 16)
    hang_up(tls, reset)


for _ in range(rounds):
    for stage in ("hello", "handshake", "request", "response", "before close", "garbage"):
        for reset in (True, False):
            try:
                exchange(stage, reset)
            except OSError:
                pass
print("done")
