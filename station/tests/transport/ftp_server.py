"""FTP server for the transport tests and the benchmark, on 127.0.0.1 only.

Prints the port it listens on as its first line of output, then serves until it is terminated.
Every command it receives is appended to the command log, one per line, passwords masked.
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="camera")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--log", help="command log file")
    parser.add_argument("--stall-after", type=int, default=-1,
                        help="stop reading an upload after this many bytes")
    parser.add_argument("--renames", choices=["allowed", "not-over-files", "refused"],
                        default="allowed",
                        help="refuse RNTO onto an existing file, or every RNFR")
    parser.add_argument("--greeting", choices=["normal", "silent", "garbage"], default="normal",
                        help="accept connections and never greet, or answer only garbage")
    parser.add_argument("--mute-after-upload", action="store_true",
                        help="take an upload's data, then answer nothing more on that connection "
                             "(a server that sleeps for its rate limit)")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")

    class StallingDTPHandler(DTPHandler):
        def readable(self):
            if 0 <= args.stall_after <= self.tot_bytes_received:
                return False
            return super().readable()

        def handle_close(self):
            # The whole upload is here; the end of the transfer is never answered.
            if args.mute_after_upload and self.receive:
                self.cmd_channel.muted = True
            super().handle_close()

    class LoggingHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if args.log:
                shown = "PASS ****" if cmd == "PASS" else line
                with open(args.log, "a", encoding="utf-8") as log:
                    log.write(shown + "\n")
            super().pre_process_command(line, cmd, arg)

    class RenamingHandler(LoggingHandler):
        def ftp_RNFR(self, path):
            if args.renames == "refused":
                self.respond("502 Command not implemented.")
                return None
            return super().ftp_RNFR(path)

        def ftp_RNTO(self, path):
            if args.renames == "not-over-files" and os.path.exists(path):
                self._rnfr = None
                self.respond("553 Will not replace an existing file.")
                return None
            return super().ftp_RNTO(path)

    class MisbehavingHandler(RenamingHandler):
        muted = False

        def respond(self, *args, **kwargs):
            if not self.muted:
                super().respond(*args, **kwargs)

        def handle(self):
            if args.greeting == "normal":
                super().handle()
            elif args.greeting == "garbage":
                self.push(b"\x00\xffhello? \x7f\r\n")

        def pre_process_command(self, line, cmd, arg):
            if self.muted:
                return  # not even QUIT: the connection stays open, and silent
            if args.greeting == "garbage":
                self.push(b"?? \x01\x02\r\n")
                return
            super().pre_process_command(line, cmd, arg)

    LoggingHandler.authorizer = authorizer
    LoggingHandler.dtp_handler = StallingDTPHandler
    LoggingHandler.passive_ports = None
    logging.basicConfig(level=logging.CRITICAL)

    server = FTPServer(("127.0.0.1", args.port), MisbehavingHandler)
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
