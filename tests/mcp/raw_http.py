#!/usr/bin/env python3
"""A raw-socket HTTP client for the MCP endpoint tests.

Reads one JSON list of exchanges from standard input; each exchange is
{"chunks": [{"data": <latin-1 text>, "repeat": n, "delay": ms}], "wait": s}
and is sent on a connection of its own, chunk by chunk. Prints one JSON
object per exchange: the status line, headers and body of the answer (if any),
and whether the server closed the connection.
"""
import json
import socket
import sys
import time


def exchange(port, spec):
    sock = socket.create_connection(("127.0.0.1", port), timeout=30)
    sock.settimeout(spec.get("wait", 20))
    sent_error = None
    try:
        for chunk in spec["chunks"]:
            if chunk.get("delay"):
                time.sleep(chunk["delay"] / 1000.0)
            sock.sendall(chunk["data"].encode("latin-1") * chunk.get("repeat", 1))
    except OSError as e:
        sent_error = type(e).__name__
    received = b""
    closed = False
    reset = False
    try:
        while True:
            part = sock.recv(65536)
            if not part:
                closed = True
                break
            received += part
    except ConnectionResetError:
        closed = reset = True
    except socket.timeout:
        pass
    finally:
        sock.close()
    result = {"closed": closed, "reset": reset, "sendError": sent_error, "answered": bool(received)}
    if received:
        head, _, body = received.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        result["status"] = lines[0]
        result["headers"] = [line.split(": ", 1) for line in lines[1:]]
        result["body"] = body.decode("utf-8", "replace")
    return result


def main():
    port = int(sys.argv[1])
    for spec in json.load(sys.stdin):
        print(json.dumps(exchange(port, spec)), flush=True)


if __name__ == "__main__":
    main()
