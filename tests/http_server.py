#!/usr/bin/env python3
"""HTTP/1.1 server on 127.0.0.1 for the downloader's tests: serves a folder and misbehaves on request.

    http_server.py --root DIR --state STATE_DIR [--certificate PEM --key PEM]

Binds an ephemeral port, writes STATE_DIR/pid and then STATE_DIR/port (each written under a
temporary name and renamed into place), appends one line per request to STATE_DIR/requests.log
("METHOD PATH USER-AGENT", "-" for a missing agent, then "range=VALUE" when the request asks for a
range) and serves until SIGTERM or SIGINT. With
--certificate and --key it serves HTTPS with that certificate and its key.

GET /a/b.bz2 answers with DIR/a/b.bz2. A path prefix picks a misbehaviour for the file after it:

    /_status/CODE/path  status CODE (200-599) with a small HTML body, whether or not the file exists
    /_cut/N/path        the file's full Content-Length, then only its first N bytes, then close
    /_reset/path        read the request, then reset the connection without answering
    /_slow/MS/path      the body in pieces of 1024 bytes, sleeping MS milliseconds before each
    /_chunks/N/path     the body in separate writes of N bytes each
    /_longer/N/path     the file, then N bytes of zeros, all in the Content-Length
    /_wait/MS/path      read the request, send nothing for MS milliseconds, then answer
    /_pause/MS/path     all of the file but its last byte, nothing for MS milliseconds, the last byte

Ranges are ignored (the whole file, status 200) unless a file of the same name with ".ranges"
appended lies next to the file: then "Range: bytes=N-" gets status 206, a Content-Range and the
file from N on, and a range that starts at or after the end status 416. A fault below counts the
bytes of that body.

A file next to which a file of the same name with ".reset" appended lies is answered as /_reset/.
A file next to which one with ".fault" appended lies misbehaves as that file says, with N a byte
count: "cut N" (as /_cut/N/), "reset N" (N bytes, then a reset), "stall N" (N bytes, then
nothing more until the server stops), "longer N" (as /_longer/N/), "status N" (as /_status/N/,
N a status code) or "stop" (the whole file, then the server stops: every later connection is
refused).

Every response carries "Connection: close"; a file comes with "Cache-Control: no-cache", as from
an origin set up for launchers.
"""

import argparse
import contextlib
import http.server
import os
import signal
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse

COPY_PIECE = 64 * 1024
SLOW_PIECE = 1024


def write_atomically(path, text):
    temp = f"{path}.{os.getpid()}.tmp"
    with open(temp, "w", encoding="ascii") as f:
        f.write(text)
    os.replace(temp, path)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, root, log, handler, port=0):
        self.root = root
        self.log = log
        self.log_lock = threading.Lock()
        super().__init__(("127.0.0.1", port), handler)

    def server_bind(self):
        # HTTPServer.server_bind asks the resolver for our name, which can stall without DNS.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def log_request_line(self, line):
        with self.log_lock:
            self.log.write(line + "\n")
            self.log.flush()

    def handle_error(self, request, client_address):
        # A client that hangs up early (which the downloader's tests do on purpose) is no error.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)


class Forbidden(Exception):
    pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30

    def log_message(self, format, *args):
        pass

    def setup(self):
        super().setup()
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def parse_request(self):
        if not super().parse_request():
            return False
        agent = self.headers.get("User-Agent") or "-"
        asked = self.headers.get("Range")
        self.server.log_request_line(
            f"{self.command} {self.path} {agent}" + (f" range={asked}" if asked else ""))
        return True

    def do_GET(self):
        self.close_connection = True
        path = urllib.parse.urlsplit(self.path).path
        segments = urllib.parse.unquote(path).split("/")
        if segments[0] != "":
            return self.send_page(400, "400 Bad Request")
        segments = segments[1:]
        prefix = segments[0] if segments else ""
        try:
            if prefix == "_reset":
                return self.reset()
            if prefix == "_status":
                code = self.number(segments, 200, 599)
                return self.send_page(code, f"{code} Error")
            if prefix == "_cut":
                limit = self.number(segments, 0)
                return self.send_file(segments[2:], limit=limit)
            if prefix == "_slow":
                delay = self.number(segments, 0) / 1000
                return self.send_file(segments[2:], piece=SLOW_PIECE, delay=delay)
            if prefix == "_chunks":
                piece = self.number(segments, 1)
                return self.send_file(segments[2:], piece=piece)
            if prefix == "_wait":
                time.sleep(self.number(segments, 0) / 1000)
                return self.send_file(segments[2:])
            if prefix == "_pause":
                return self.send_file(segments[2:], pause=self.number(segments, 0) / 1000)
            if prefix == "_longer":
                return self.send_file(segments[2:], extra=self.number(segments, 0))
            if os.path.exists(self.local_path(segments) + ".reset"):
                return self.reset()  # a file marked to fail amid a run over many files
            if os.path.exists(self.local_path(segments) + ".fault"):
                with open(self.local_path(segments) + ".fault") as fault:
                    kind, *count = fault.read().split()
                if kind == "stop":
                    # Listening stops at once, before the client can ask again.
                    self.server.socket.shutdown(socket.SHUT_RDWR)
                    self.send_file(segments)
                    return threading.Thread(target=self.server.shutdown).start()
                count = count[0]
                if kind == "status":
                    return self.send_page(int(count), f"{count} Error")
                if kind == "longer":
                    return self.send_file(segments, extra=int(count))
                return self.send_file(segments, limit=int(count), after=kind,
                                      start=self.range_start(segments))
            return self.send_file(segments, start=self.range_start(segments))
        except ValueError:
            return self.send_page(400, "400 Bad Request")
        except Forbidden:
            return self.send_page(403, "403 Forbidden")

    do_HEAD = do_GET

    def range_start(self, segments):
        """N of "Range: bytes=N-" for a file marked to serve ranges; None for the whole file."""
        asked = self.headers.get("Range") or ""
        if not os.path.exists(self.local_path(segments) + ".ranges"):
            return None
        if not asked.startswith("bytes=") or not asked.endswith("-") or not asked[6:-1].isdigit():
            return None
        return int(asked[6:-1])

    @staticmethod
    def number(segments, lowest, highest=None):
        """The decimal after the prefix, e.g. 500 in /_status/500/a.bin; ValueError if invalid."""
        if len(segments) < 2 or not segments[1].isdigit():
            raise ValueError(segments)
        value = int(segments[1])
        if value < lowest or (highest is not None and value > highest):
            raise ValueError(value)
        return value

    def local_path(self, segments):
        """DIR joined with the request's path; Forbidden for anything that would leave DIR."""
        if not segments or segments[0] == "":  # e.g. "/%2Fetc/x", an absolute path
            raise Forbidden()
        for segment in segments:
            if segment == ".." or "\\" in segment or "\0" in segment:
                raise Forbidden()
        path = os.path.join(self.server.root, *segments)
        real = os.path.realpath(path)
        if os.path.commonpath([real, self.server.root]) != self.server.root:
            raise Forbidden()  # a symbolic link that points outside
        return real

    def send_page(self, code, title):
        body = f"<html><body><h1>{title}</h1></body></html>\n".encode("ascii")
        self.send_response(code)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_file(self, segments, limit=None, piece=COPY_PIECE, delay=0, after="cut", extra=0,
                  pause=None, start=None):
        path = self.local_path(segments)
        try:
            f = open(path, "rb")
        except (FileNotFoundError, IsADirectoryError, NotADirectoryError):
            return self.send_page(404, "404 Not Found")
        except PermissionError:
            raise Forbidden()
        with f:
            size = os.fstat(f.fileno()).st_size
            if start is not None and start >= size:
                return self.send_page(416, "416 Range Not Satisfiable")
            if start is None:
                self.send_response(200)
            else:
                self.send_response(206)
                self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
                f.seek(start)
                size -= start
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size + extra))
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command == "HEAD":
                return
            left = size if limit is None else min(limit, size)
            while left > 0:
                if pause is not None and left == 1:
                    time.sleep(pause)
                data = f.read(min(piece, left - 1 if pause is not None and left > 1 else left))
                if not data:
                    break  # the file shrank while being sent
                if delay:
                    time.sleep(delay)
                self.wfile.write(data)
                self.wfile.flush()
                left -= len(data)
        # More than the file: a client that stops reading ends it by closing the connection.
        while extra > 0:
            self.wfile.write(bytes(min(COPY_PIECE, extra)))
            extra -= min(COPY_PIECE, extra)
        if limit is not None and after == "stall":
            time.sleep(3600)
        if limit is not None and after == "reset":
            return self.reset()
        if limit is not None:
            with contextlib.suppress(OSError):
                self.connection.shutdown(socket.SHUT_RDWR)
            self.connection.close()

    def reset(self):
        # A reset drops what the client's system holds for it unread, the head of the response
        # included: a client slow to read (a busy machine) would see a request that could not be
        # opened instead of a body that broke off. So the reset waits until the client has read
        # what was sent.
        self.wait_until_read()
        # With a zero linger time, close() drops the connection with RST instead of FIN.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.rfile.close()  # the buffered reader holds the socket open until it is closed too
        self.connection.close()

    def wait_until_read(self, limit=30.0):
        # The client is on this machine (loopback): its socket's receive queue, in the kernel's
        # table, counts the bytes it has not read yet. Not found (gone, or another system): no wait.
        host, port = self.client_address[:2]
        server_port = self.connection.getsockname()[1]
        local = "%s:%04X" % (socket.inet_aton(host)[::-1].hex().upper(), port)
        remote = "%s:%04X" % (socket.inet_aton(host)[::-1].hex().upper(), server_port)
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            unread = None
            with contextlib.suppress(OSError), open("/proc/net/tcp") as table:
                for line in table:
                    fields = line.split()
                    if fields[1] == local and fields[2] == remote:
                        unread = int(fields[4].split(":")[1], 16)
                        break
            if not unread:
                return
            time.sleep(0.005)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", required=True, help="folder to serve")
    parser.add_argument("--state", required=True, help="folder for port, pid and requests.log")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: any free)")
    parser.add_argument("--certificate", help="PEM certificate (chain) to serve HTTPS with")
    parser.add_argument("--key", help="PEM private key of the certificate")
    args = parser.parse_args()

    root = os.path.realpath(args.root)
    if not os.path.isdir(root):
        parser.error(f"not a folder: {args.root}")
    os.makedirs(args.state, exist_ok=True)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    with open(os.path.join(args.state, "requests.log"), "a", encoding="utf-8") as log:
        with Server(root, log, Handler, args.port) as server:
            if args.certificate:
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(args.certificate, args.key)
                # A client that refuses the certificate fails the handshake in accept(), an
                # OSError that the server ignores.
                server.socket = context.wrap_socket(server.socket, server_side=True)
            write_atomically(os.path.join(args.state, "pid"), f"{os.getpid()}\n")
            write_atomically(os.path.join(args.state, "port"), f"{server.server_port}\n")
            server.serve_forever()


if __name__ == "__main__":
    main()
