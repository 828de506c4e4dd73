#!/usr/bin/python3
"""An HTTP server on loopback whose answers may never end.

usage: stream_peer.py [MEGABYTES_PER_SECOND]

Prints "PORT <n>", then serves every connection on a thread of its own until
it is killed. Routes (GET):
  /chunked          a chunked body without end
  /announced        "Content-Length: 1099511627776", then bytes without end
  /exact/N          N bytes with their Content-Length
  /exact-chunked/N  N bytes, chunked
Bodies go out in pieces of 64 KiB, at the given rate when there is one.
"""
import socket
import sys
import threading
import time

PIECE = b"x" * 65536


class Pacer:
    def __init__(self, rate):
        self.rate = rate * 1e6 if rate else 0
        self.start = time.monotonic()
        self.sent = 0

    def wait(self, n):
        self.sent += n
        if self.rate:
            ahead = self.sent / self.rate - (time.monotonic() - self.start)
            if ahead > 0:
                time.sleep(ahead)


def body(conn, pacer, total, chunked):
    left = total
    while left is None or left > 0:
        piece = PIECE if left is None or left >= len(PIECE) else PIECE[:left]
        conn.sendall(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
        pacer.wait(len(piece))
        if left is not None:
            left -= len(piece)
    if chunked:
        conn.sendall(b"0\r\n\r\n")


def serve(conn, rate):
    head = b""
    while b"\r\n\r\n" not in head:
        data = conn.recv(4096)
        if not data:
            return
        head += data
    path = head.split(b" ")[1].decode()
    pacer = Pacer(rate)
    if path == "/chunked":
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n")
        body(conn, pacer, None, True)
    elif path == "/announced":
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: 1099511627776\r\n\r\n")
        body(conn, pacer, None, False)
    elif path.startswith("/exact/"):
        n = int(path.split("/")[2])
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % n)
        body(conn, pacer, n, False)
    elif path.startswith("/exact-chunked/"):
        conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n")
        body(conn, pacer, int(path.split("/")[2]), True)
    else:
        conn.sendall(b"HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n")


def run(conn, rate):
    try:
        serve(conn, rate)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    rate = float(sys.argv[1]) if len(sys.argv) > 1 else 0
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT", listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=run, args=(conn, rate), daemon=True).start()


if __name__ == "__main__":
    main()
