"""A loopback HTTP server with one route per kind of response body the API
client's response pane tells apart.

Usage: response_peer.py. Prints the port it listens on, then serves until killed.
"""
import http.server
import json
import struct
import time
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows):
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


# 40 x 20 pixels, red on the left half, blue on the right.
PNG = png(40, 20, [bytes([255, 0, 0]) * 20 + bytes([0, 0, 255]) * 20] * 20)
# A well-formed header that claims 100000 x 100000 pixels (40 GB to decode).
HUGE = png(100000, 100000, [b""])
BIG = json.dumps({"items": [{"id": i, "name": "item %d" % i, "tags": ["a", "b"], "ok": i % 2 == 0}
                            for i in range(120000)]}).encode()

ROUTES = {
    "/png": ("image/png", PNG, 200),
    "/corrupt-png": ("image/png", b"\x89PNG\r\n\x1a\nthis is not an image", 200),
    "/huge-png": ("image/png", HUGE, 200),
    "/octet": ("application/octet-stream", bytes(range(256)) * 4, 200),
    "/octet-empty": ("application/octet-stream", b"", 200),
    "/untyped-text": (None, "plain words, no type".encode(), 200),
    "/untyped-binary": (None, b"\x00\x01\x02\xff\xfe" * 50, 200),
    "/bad-utf8": ("text/plain", b"ok \xff\xfe ok", 200),
    "/big-json": ("application/json", BIG, 200),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/slow-404":
            time.sleep(1.5)
            self.reply(None, b"", 404)
            return
        kind, body, status = ROUTES.get(path, ("text/plain", b"no such route", 404))
        self.reply(kind, body, status)

    def reply(self, kind, body, status):
        self.send_response(status)
        if kind:
            self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
