#!/usr/bin/env python3
"""Scripted database peers for the driver tests.

Usage: db_peer.py SCENARIO [ARGS...]. Listens on 127.0.0.1 at a free port,
prints "PORT <n>" and serves every connection with the scenario until it is
killed. Scenarios are the functions named scenario_<name> below.
"""

import base64
import hashlib
import hmac
import os
import socket
import ssl
import struct
import sys
import threading
import time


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


# PostgreSQL

def say(line):
    print(line, flush=True)


def pg_message(kind, body=b""):
    return kind + struct.pack("!i", len(body) + 4) + body


def pg_auth(code, rest=b""):
    return pg_message(b"R", struct.pack("!i", code) + rest)


def pg_ready():
    return pg_message(b"Z", b"I")


def pg_error(text, code="28P01"):
    body = b"SFATAL\0" + b"M" + text.encode() + b"\0" + b"C" + code.encode() + b"\0\0"
    return pg_message(b"E", body)


def pg_read_startup(conn):
    (length,) = struct.unpack("!i", read_exactly(conn, 4))
    body = read_exactly(conn, length - 4)
    pairs = body[4:].split(b"\0")
    params = dict(zip(pairs[0::2], pairs[1::2]))
    return {k.decode(): v.decode() for k, v in params.items() if k}


def pg_read(conn):
    kind = read_exactly(conn, 1)
    (length,) = struct.unpack("!i", read_exactly(conn, 4))
    return kind, read_exactly(conn, length - 4)


def pg_login_ok(conn):
    conn.sendall(pg_auth(0) + pg_message(b"S", b"server_version\0" + b"15.0\0") + pg_ready())


def scram_first(conn, password, salt=b"salt-of-the-test", iterations="4096", nonce_suffix="srv"):
    """Reads the SASLInitialResponse and answers the server-first message.
    Gives what the final step needs."""
    kind, body = pg_read(conn)
    mechanism, rest = body.split(b"\0", 1)
    (n,) = struct.unpack("!i", rest[:4])
    client_first = rest[4:4 + n].decode()
    bare = client_first[3:]
    client_nonce = dict(p.split("=", 1) for p in bare.split(","))["r"]
    nonce = client_nonce + nonce_suffix
    server_first = "r=%s,s=%s,i=%s" % (nonce, base64.b64encode(salt).decode(), iterations)
    conn.sendall(pg_auth(11, server_first.encode()))
    return bare, server_first, salt


def scram_check(conn, password, bare, server_first, salt, iterations=4096):
    """Reads the client-final message, checks its proof, gives the server
    signature."""
    kind, body = pg_read(conn)
    client_final = body.decode()
    without_proof, proof = client_final.rsplit(",p=", 1)
    salted = hashlib.pbkdf2_hmac("sha256", password.encode(), salt, iterations)
    client_key = hmac.new(salted, b"Client Key", "sha256").digest()
    stored_key = hashlib.sha256(client_key).digest()
    auth_message = ",".join([bare, server_first, without_proof]).encode()
    signature = hmac.new(stored_key, auth_message, "sha256").digest()
    expected = bytes(a ^ b for a, b in zip(client_key, signature))
    say("PROOF " + ("ok" if base64.b64decode(proof) == expected else "bad"))
    server_key = hmac.new(salted, b"Server Key", "sha256").digest()
    return hmac.new(server_key, auth_message, "sha256").digest()


def scenario_pg_trust(conn, args):
    params = pg_read_startup(conn)
    say("STARTUP " + " ".join("%s=%s" % kv for kv in sorted(params.items())))
    pg_login_ok(conn)
    while True:
        kind, body = pg_read(conn)
        say("GOT " + kind.decode())
        if kind == b"X":
            return


def scenario_pg_sasl(conn, args):
    """args: mechanisms, then what follows the client-first message: "plus",
    "nonce", "iter VALUE", "final-e", "ok-without-final", "ok" or
    "bad-signature"."""
    pg_read_startup(conn)
    mechanisms = args[0].split(",")
    conn.sendall(pg_auth(10, b"".join(m.encode() + b"\0" for m in mechanisms) + b"\0"))
    step = args[1]
    password = "pencil"
    if step == "nonce":
        kind, body = pg_read(conn)
        conn.sendall(pg_auth(11, b"r=someone-else,s=QUJD,i=4096"))
    elif step == "iter":
        bare, first, salt = scram_first(conn, password, iterations=args[2])
        signature = scram_check(conn, password, bare, first, salt)
        conn.sendall(pg_auth(12, b"v=" + base64.b64encode(signature)))
        pg_login_ok(conn)
    elif step in ("final-e", "ok-without-final", "ok", "bad-signature", "ready-without-final"):
        bare, first, salt = scram_first(conn, password)
        signature = scram_check(conn, password, bare, first, salt)
        if step == "final-e":
            conn.sendall(pg_auth(12, b"e=invalid-proof"))
        elif step == "ok-without-final":
            conn.sendall(pg_auth(0) + pg_ready())
        elif step == "ready-without-final":
            conn.sendall(pg_ready())
        elif step == "bad-signature":
            conn.sendall(pg_auth(12, b"v=" + base64.b64encode(bytes(32))))
        else:
            conn.sendall(pg_auth(12, b"v=" + base64.b64encode(signature)))
            pg_login_ok(conn)
    wait_for_close(conn)


def scenario_pg_md5_short_salt(conn, args):
    params = pg_read_startup(conn)
    salt = b"\x01\x02"
    conn.sendall(pg_auth(5, salt))
    kind, body = pg_read(conn)
    inner = hashlib.md5((args[0] + params["user"]).encode()).hexdigest()
    expected = "md5" + hashlib.md5(inner.encode() + salt).hexdigest()
    if body.rstrip(b"\0").decode() == expected:
        pg_login_ok(conn)
    else:
        conn.sendall(pg_error("password authentication failed"))
    wait_for_close(conn)


def scenario_pg_raw(conn, args):
    """After the startup message, sends the bytes given in hex, then one of:
    "close", "stay" (silent), "flood-unknown" (endless unknown messages)."""
    pg_read_startup(conn)
    conn.sendall(bytes.fromhex(args[0]))
    then = args[1] if len(args) > 1 else "stay"
    if then == "close":
        return
    if then == "flood-unknown":
        chunk = pg_message(b"q", b"u" * 1000) * 256
        while True:
            conn.sendall(chunk)
    wait_for_close(conn)


def scenario_pg_query(conn, args):
    """Logs in with trust, then answers the first Query with the bytes given
    in hex, then "close" or "stay"."""
    pg_read_startup(conn)
    pg_login_ok(conn)
    kind, body = pg_read(conn)
    conn.sendall(bytes.fromhex(args[0]))
    if args[1] == "close":
        return
    wait_for_close(conn)


def redis_read_command(conn):
    data = conn.recv(65536)
    if not data:
        raise EOFError


def scenario_redis(conn, args):
    """Answers the PING of the connect, then the next command with:
    "hex" and bytes (then silence), "hex-close" and bytes (then the end),
    "nest" (a million nested one-element arrays) or "flood-line" (a reply
    line that never ends)."""
    redis_read_command(conn)
    conn.sendall(b"+PONG\r\n")
    redis_read_command(conn)
    mode = args[0]
    if mode in ("hex", "hex-close"):
        conn.sendall(bytes.fromhex(args[1]))
        if mode == "hex-close":
            return
    elif mode == "nest":
        conn.sendall(b"*1\r\n" * 1000000)
    elif mode == "flood-line":
        conn.sendall(b"+")
        chunk = b"a" * 65536
        while True:
            conn.sendall(chunk)
    wait_for_close(conn)


def scenario_hold(conn, args):
    """A server that never lets a login through: SECURITY ANSWER [CERT KEY].
    SECURITY is "plain", "tls" (a TLS handshake first) or "pg-tls" (the
    SSLRequest answered "S", then TLS). ANSWER is "silent" (nothing ever),
    "pg-error" (an ErrorResponse to the startup) or "redis-error" (an error
    reply to the first command). Then it prints "HELD", holds the socket and
    prints "EOF" once the client has closed it."""
    security, answer = args[0], args[1]
    if security in ("tls", "pg-tls"):
        if security == "pg-tls":
            read_exactly(conn, 8)
            conn.sendall(b"S")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args[2], args[3])
        conn = context.wrap_socket(conn, server_side=True)
    if answer == "pg-error":
        pg_read_startup(conn)
        conn.sendall(pg_error("password authentication failed"))
    elif answer == "redis-error":
        redis_read_command(conn)
        conn.sendall(b"-WRONGPASS invalid username-password pair\r\n")
    say("HELD")
    try:
        wait_for_close(conn)
    finally:
        say("EOF")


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
