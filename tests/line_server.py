#!/usr/bin/env python3
"""HTTP/1.1 server on 127.0.0.1 that behaves like one at the far end of a player's line.

    line_server.py --root DIR --state STATE_DIR [--port PORT] --rtt-ms MS --mbit RATE

Every response waits one round trip (MS milliseconds) before its first byte, and all responses
together share one line of RATE megabits per second: the body goes out in pieces of 16 KiB, each
sent when the line has carried the pieces before it. Serves the files of DIR for GET, with
"Connection: close"; writes STATE_DIR/port once it listens and serves until SIGTERM.
"""

import argparse
import asyncio
import os
import signal
import urllib.parse

PIECE = 16 * 1024
# A sleep wakes late at times: the line keeps up to this much of the time so lost as credit, so
# that it carries its full rate; a line left idle for longer loses that time, as a real one does.
SLACK = 0.005


class Line:
    """One bandwidth shared by every connection, handed out piece by piece in the order asked."""

    def __init__(self, bytes_per_second):
        self.rate = bytes_per_second
        self.free_at = 0.0

    async def carry(self, size):
        loop = asyncio.get_running_loop()
        now = loop.time()
        self.free_at = max(now - SLACK, self.free_at) + size / self.rate
        await asyncio.sleep(self.free_at - now)


async def serve(reader, writer, root, rtt, line):
    try:
        request = await reader.readuntil(b"\r\n\r\n")
        method, target = request.split(b"\r\n", 1)[0].split(b" ")[:2]
        path = os.path.join(root, urllib.parse.unquote(target.decode("latin-1")).lstrip("/"))
        await asyncio.sleep(rtt)
        if method != b"GET" or ".." in path.split(os.sep) or not os.path.isfile(path):
            writer.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        size = os.path.getsize(path)
        writer.write(f"HTTP/1.1 200 OK\r\nContent-Length: {size}\r\nContent-Type: "
                     "application/octet-stream\r\nConnection: close\r\n\r\n".encode())
        with open(path, "rb") as body:
            while piece := body.read(PIECE):
                await line.carry(len(piece))
                writer.write(piece)
                await writer.drain()
    except (asyncio.IncompleteReadError, ConnectionError, ValueError):
        pass
    finally:
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--state", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--rtt-ms", type=float, required=True)
    parser.add_argument("--mbit", type=float, required=True)
    args = parser.parse_args()
    line = Line(args.mbit * 1e6 / 8)
    server = await asyncio.start_server(
        lambda r, w: serve(r, w, args.root, args.rtt_ms / 1000, line), "127.0.0.1", args.port,
        reuse_address=True)
    port = server.sockets[0].getsockname()[1]
    temp = os.path.join(args.state, "port.tmp")
    with open(temp, "w", encoding="ascii") as f:
        f.write(f"{port}\n")
    os.replace(temp, os.path.join(args.state, "port"))
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    async with server:
        await stop.wait()


if __name__ == "__main__":
    asyncio.run(main())
