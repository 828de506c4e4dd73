#!/usr/bin/env python3
"""Scripted database peers for the driver tests.

Usage: db_peer.py SCENARIO [ARGS...]. Listens on 127.0.0.1 at a free port,
prints "PORT <n>" and serves every connection with the scenario until it is
killed. Scenarios are the functions named scenario_<name> below.
"""

import socket
import ssl
import sys
import threading


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def wait_for_close(conn):
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


# SSLRequest answers

def scenario_ssl_refuse(conn, args):
    read_exactly(conn, 8)
    conn.sendall(b"N")
    wait_for_close(conn)


def scenario_ssl_accept(conn, args):
    """Answers "S", then runs TLS on the same socket and greets."""
    request = read_exactly(conn, 8)
    if request != bytes.fromhex("0000000804d2162f"):
        return
    conn.sendall(b"S")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args[0], args[1])
    tls = context.wrap_socket(conn, server_side=True)
    tls.sendall(b"hello over tls\n")
    data = tls.recv(100)
    tls.sendall(b"echo:" + data)
    wait_for_close(tls)


def serve(scenario, args):
    handler = globals()["scenario_" + scenario.replace("-", "_")]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT", listener.getsockname()[1], flush=True)

    def run(conn):
        try:
            handler(conn, args)
        except (OSError, EOFError, ssl.SSLError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=run, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    serve(sys.argv[1], sys.argv[2:])
