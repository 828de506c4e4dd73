#!/usr/bin/python3
"""Plays an app's kit against the debug link server.

Written against Python's websockets and cryptography packages (and raw
sockets for frames a well-behaved client never sends), so that the server is
checked by an implementation that shares no code with it. Every observation is
printed to stdout as one JSON object per line.

usage: link_peer.py PORT SCENARIO [ARGS...]
"""

import asyncio
import base64
import hashlib
import json
import os
import socket
import struct
import sys

import websockets

LABEL = b"mirelto-sec-v1"


def out(**event):
    print(json.dumps(event), flush=True)


def b64(data):
    return base64.b64encode(data).decode()


def uri(port):
    return "ws://127.0.0.1:%d/" % port


async def closed_code(ws, seconds=10):
    try:
        await asyncio.wait_for(ws.recv(), seconds)
        return None
    except websockets.ConnectionClosed as e:
        return e.rcvd.code if e.rcvd else -1


async def plain(port):
    async with websockets.connect(uri(port), max_size=None, compression=None) as ws:
        await ws.send(json.dumps({"t": "hello", "n": 1}))
        await ws.send("[1, 2, 3]")
        await ws.send("not json")
        await ws.send("")
        await ws.send("42")
        await ws.send(b'{"t": "binary", "n": 2}')
        await ws.send(["{\"t\": \"frag", "mented\", \"n\": 3}"])
        pong = await ws.ping(b"are you there")
        await asyncio.wait_for(pong, 10)
        out(ev="pong")
        await ws.send(json.dumps({"t": "log", "n": 4, "text": "\u00e9\u4e2d\U0001f600"}))
        reply = await asyncio.wait_for(ws.recv(), 10)
        out(ev="recv", msg=json.loads(reply), text=isinstance(reply, str))
    out(ev="closed", code=ws.close_code)


def limit_payload(size):
    head = '{"t": "big", "p": "'
    return head + "a" * (size - len(head) - 2) + '"}'


async def big(port, size):
    async with websockets.connect(uri(port), max_size=None, compression=None) as ws:
        try:
            await ws.send(limit_payload(size))
            await ws.send(json.dumps({"t": "after"}))
            reply = await asyncio.wait_for(ws.recv(), 60)
            out(ev="recv", msg=json.loads(reply))
        except websockets.ConnectionClosed as e:
            out(ev="closed", code=e.rcvd.code if e.rcvd else -1)


async def many(port, count, messages):
    async def one(i):
        async with websockets.connect(uri(port), compression=None) as ws:
            for k in range(messages):
                await ws.send(json.dumps({"t": "seq", "c": i, "k": k}))
            await ws.send(json.dumps({"t": "done", "c": i}))
            reply = await asyncio.wait_for(ws.recv(), 30)
            return json.loads(reply)

    replies = await asyncio.gather(*(one(i) for i in range(count)))
    out(ev="replies", list=replies)


# Raw WebSocket, for what the library will not send.
class Raw:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        key = b64(os.urandom(16))
        self.sock.sendall(("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % key).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise RuntimeError("no handshake answer")
            head += chunk
        expected = b64(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
        assert head.startswith(b"HTTP/1.1 101"), head
        assert ("Sec-WebSocket-Accept: " + expected).encode() in head, head

    def frame(self, opcode, payload, fin=True, mask=True):
        b0 = (0x80 if fin else 0) | opcode
        n = len(payload)
        if n < 126:
            header = struct.pack("!BB", b0, (0x80 if mask else 0) | n)
        elif n < 65536:
            header = struct.pack("!BBH", b0, (0x80 if mask else 0) | 126, n)
        else:
            header = struct.pack("!BBQ", b0, (0x80 if mask else 0) | 127, n)
        if mask:
            key = os.urandom(4)
            payload = bytes(b ^ key[i % 4] for i, b in enumerate(payload))
            header += key
        self.sock.sendall(header + payload)

    def read_frame(self):
        def exact(n):
            data = b""
            while len(data) < n:
                chunk = self.sock.recv(n - len(data))
                if not chunk:
                    return None
                data += chunk
            return data
        head = exact(2)
        if head is None:
            return None
        n = head[1] & 0x7F
        if n == 126:
            n = struct.unpack("!H", exact(2))[0]
        elif n == 127:
            n = struct.unpack("!Q", exact(8))[0]
        return head[0] & 0x0F, exact(n)

    def closed(self):
        """The close code the server sent (0 for none) once the stream ends."""
        code = 0
        try:
            while True:
                f = self.read_frame()
                if f is None:
                    return code
                if f[0] == 8:
                    code = struct.unpack("!H", f[1][:2])[0] if len(f[1]) >= 2 else 1005
        except (socket.timeout, ConnectionResetError):
            return code


def raw_utf8(port):
    r = Raw(port)
    r.frame(1, b'{"t": "bad", "s": "\xff\xfe"}')
    r.frame(1, b'\xc3\x28')
    r.frame(1, b'{"t": "surrogate", "s": "\xed\xa0\x80"}')
    r.frame(1, b'{"t": "good", "n": 1}')
    r.frame(1, b'{"t": "split", "s": "\xe4\xb8', fin=False)
    r.frame(0, b'\xad"}')
    r.frame(8, struct.pack("!H", 1000))
    out(ev="closed", code=r.closed())


def raw_abrupt(port):
    r = Raw(port)
    r.frame(1, b'{"t": "hello"}')
    # Half a frame, then the socket goes away without a close frame.
    r.sock.sendall(b"\x81\xfe\x10")
    r.sock.close()
    out(ev="gone")


def raw_violation(port, kind):
    r = Raw(port)
    r.frame(1, b'{"t": "hello"}')
    if kind == "unmasked":
        r.frame(1, b'{"t": "x"}', mask=False)
    elif kind == "rsv":
        r.sock.sendall(b"\xc1\x80" + b"\0\0\0\0")
    elif kind == "opcode":
        r.frame(3, b"")
    elif kind == "longping":
        r.frame(9, b"x" * 126)
    elif kind == "continuation":
        r.frame(0, b'{"t": "x"}')
    out(ev="closed", code=r.closed())


def raw_http(port, request):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(request.encode())
    data = b""
    while True:
        chunk = s.recv(4096)
        if not chunk:
            break
        data += chunk
    out(ev="answer", status=data.split(b"\r\n")[0].decode())


# The encrypted channel, done with the cryptography package.
def crypto():
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
    from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
    from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
    from cryptography.hazmat.primitives.kdf.hkdf import HKDF
    return locals()


def nonce(counter):
    return b"\0\0\0\0" + struct.pack("!Q", counter)


class Channel:
    def __init__(self, ws, identity, cert):
        self.ws, self.identity, self.cert = ws, identity, cert
        self.up = self.down = 0

    async def open(self):
        c = crypto()
        priv = c["X25519PrivateKey"].generate()
        pub = priv.public_key().public_bytes(c["serialization"].Encoding.Raw, c["serialization"].PublicFormat.Raw)
        n = os.urandom(16)
        await self.ws.send(json.dumps({"t": "sec.init", "v": 1, "epk": b64(pub), "n": b64(n)}))
        reply = json.loads(await asyncio.wait_for(self.ws.recv(), 10))
        assert reply["t"] == "sec.cert" and reply["v"] == 1 and reply["cert"] == self.cert, reply
        desktop = base64.b64decode(reply["epk"], validate=True)
        signature = base64.b64decode(reply["sig"], validate=True)
        transcript = LABEL + pub + n + desktop + self.cert.encode()
        c["Ed25519PublicKey"].from_public_bytes(bytes.fromhex(self.identity)).verify(signature, transcript)
        shared = priv.exchange(c["X25519PublicKey"].from_public_bytes(desktop))
        okm = c["HKDF"](algorithm=c["hashes"].SHA256(), length=64, salt=n,
                        info=LABEL + hashlib.sha256(transcript).digest()).derive(shared)
        self.upKey = c["ChaCha20Poly1305"](okm[:32])
        self.downKey = c["ChaCha20Poly1305"](okm[32:])
        out(ev="secure", sig=len(signature), epk=len(desktop))

    def seal(self, message, counter=None):
        counter = self.up if counter is None else counter
        self.up += 1
        sealed = self.upKey.encrypt(nonce(counter), json.dumps(message).encode(), None)
        return {"t": "enc", "c": b64(sealed)}

    async def send(self, message, counter=None):
        await self.ws.send(json.dumps(self.seal(message, counter)))

    async def recv(self):
        frame = json.loads(await asyncio.wait_for(self.ws.recv(), 10))
        assert sorted(frame) == ["c", "t"] and frame["t"] == "enc", frame
        plain = self.downKey.decrypt(nonce(self.down), base64.b64decode(frame["c"], validate=True), None)
        self.down += 1
        return json.loads(plain)


async def secure(port, identity, cert, variant):
    async with websockets.connect(uri(port), max_size=None, compression=None) as ws:
        if variant == "nocert":
            await ws.send(json.dumps({"t": "sec.init", "v": 1, "epk": b64(os.urandom(32)), "n": b64(os.urandom(16))}))
            try:
                extra = await asyncio.wait_for(ws.recv(), 1.0)
                out(ev="unexpected", msg=extra)
            except asyncio.TimeoutError:
                out(ev="no-reply")
            await ws.send(json.dumps({"t": "hello", "after": "nocert"}))
            reply = await asyncio.wait_for(ws.recv(), 10)
            out(ev="recv", msg=json.loads(reply))
            return
        if variant.startswith("badinit:"):
            await ws.send(json.dumps({"t": "hello"}))
            await ws.send(variant[len("badinit:"):])
            out(ev="closed", code=await closed_code(ws))
            return

        ch = Channel(ws, identity, cert)
        await ch.open()
        if variant == "session":
            for i in range(3):
                await ch.send({"t": "log", "i": i, "text": "x" * (i * 1000)})
            await ch.send({"t": "big", "p": "y" * (3 << 20)})
            first = await ch.recv()
            second = await ch.recv()
            out(ev="recv", list=[first, second], counters=ch.down)
        elif variant == "tamper":
            await ch.send({"t": "log", "i": 0})
            frame = ch.seal({"t": "log", "i": 1})
            raw = bytearray(base64.b64decode(frame["c"]))
            raw[-1] ^= 1
            frame["c"] = b64(bytes(raw))
            await ws.send(json.dumps(frame))
            out(ev="closed", code=await closed_code(ws))
        elif variant == "skip":
            await ch.send({"t": "log", "i": 1}, counter=1)
            out(ev="closed", code=await closed_code(ws))
        elif variant == "plainafter":
            await ws.send(json.dumps({"t": "log", "plain": True}))
            out(ev="closed", code=await closed_code(ws))
        elif variant == "notobject":
            await ws.send(json.dumps({"t": "enc", "c": b64(ch.upKey.encrypt(nonce(0), b"[1,2]", None))}))
            out(ev="closed", code=await closed_code(ws))


async def going_away(port, count):
    """COUNT apps and one that never answers a close frame stay connected
    until the desktop ends the link; prints the close code each got."""
    apps = [await websockets.connect(uri(port), compression=None) for _ in range(count)]
    silent = Raw(port)
    silent.sock.settimeout(120)
    for ws in apps:
        await ws.send(json.dumps({"t": "hello"}))
    silent.frame(1, b'{"t": "hello"}')
    out(ev="open", n=count + 1)
    codes = []
    for ws in apps:
        codes.append(await closed_code(ws, 120))
    codes.append(await asyncio.get_running_loop().run_in_executor(None, silent.closed))
    out(ev="closed", codes=codes)


def hold(port):
    s = socket.socket()
    s.bind(("0.0.0.0", port))
    s.listen()
    out(ev="holding")
    sys.stdin.read()


def main():
    port = int(sys.argv[1])
    scenario = sys.argv[2]
    args = sys.argv[3:]
    if scenario == "plain":
        asyncio.run(plain(port))
    elif scenario == "big":
        asyncio.run(big(port, int(args[0])))
    elif scenario == "many":
        asyncio.run(many(port, int(args[0]), int(args[1])))
    elif scenario == "utf8":
        raw_utf8(port)
    elif scenario == "abrupt":
        raw_abrupt(port)
    elif scenario == "violation":
        raw_violation(port, args[0])
    elif scenario == "http":
        raw_http(port, args[0].replace("\\r\\n", "\r\n"))
    elif scenario == "secure":
        asyncio.run(secure(port, args[0], args[1], args[2]))
    elif scenario == "goaway":
        asyncio.run(going_away(port, int(args[0])))
    elif scenario == "hold":
        hold(port)
    else:
        raise SystemExit("unknown scenario " + scenario)


if __name__ == "__main__":
    main()
