#!/usr/bin/env python3
"""A local program that holds many idle sockets open on the MCP endpoint.

usage: idle_sockets.py PORT COUNT [head]

Opens COUNT connections, sends one byte on each (with "head", a whole
request head whose body never comes) and prints "OPEN <count>".
Then it keeps every socket open and reads commands from standard input:
"wait" waits (at most a minute) until the server has closed every socket and
prints "CLOSED <n>", n being how many the server closed. It ends when
standard input ends.
"""
import select
import socket
import sys
import time


def closed_by_server(sock):
    try:
        return sock.recv(4096) == b""
    except ConnectionResetError:
        return True
    except BlockingIOError:
        return False


def main():
    port, count = int(sys.argv[1]), int(sys.argv[2])
    sent = b"P"
    if sys.argv[3:] == ["head"]:
        sent = b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n"
    sockets = []
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=60)
        s.sendall(sent)
        s.setblocking(False)
        sockets.append(s)
    print("OPEN", len(sockets), flush=True)
    for line in sys.stdin:
        if line.strip() != "wait":
            continue
        open_ones = list(sockets)
        ceiling = time.monotonic() + 60
        while open_ones and time.monotonic() < ceiling:
            readable, _, _ = select.select(open_ones, [], [], 1)
            for s in readable:
                if closed_by_server(s):
                    open_ones.remove(s)
        print("CLOSED", len(sockets) - len(open_ones), flush=True)


if __name__ == "__main__":
    main()
