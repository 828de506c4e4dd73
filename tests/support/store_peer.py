#!/usr/bin/python3
"""Plays one or several apps on the debug link for the store and panel tests.

Commands arrive on stdin, one JSON object per line; events leave on stdout,
one JSON object per line:
  {"op":"open","name":N,"url":U,"secure":bool}  -> {"op":"opened","name":N}
  {"op":"send","name":N,"msg":{...}}             -> {"op":"sent","name":N}
  {"op":"burst","name":N,"msg":{...},"count":C,"field":F}
                                                 -> sends C copies, F set to "0".."C-1"; then "sent"
  {"op":"close","name":N}                        -> {"op":"closed","name":N}
  {"op":"answer","name":N,"on":K,"reply":R,"copy":[F...],"delayMs":D}
                                                 -> {"op":"answering","name":N}; from then on every
                                                    frame of kind K is answered with R, fields F copied
                                                    from it, after D ms; R null stops answering K;
                                                    R a list sends each of its messages in turn
  {"op":"script","name":N,"steps":[{"msg":{...},"delayMs":D}...]}
                                                 -> sends each message D ms after the one before; then "sent"
  every frame the desktop writes                 -> {"op":"recv","name":N,"msg":{...},"sealed":bool}
  failures                                       -> {"op":"error","name":N,"text":T}
A secure connection runs the X25519/HKDF/ChaCha20-Poly1305 handshake and
seals and opens every later frame with per-direction counters.
"""
import asyncio
import base64
import hashlib
import json
import sqlite3
import os
import sys

import websockets
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

LABEL = b"mirelto-sec-v1"


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


def nonce(counter):
    return b"\0\0\0\0" + counter.to_bytes(8, "big")


class Link:
    def __init__(self, name, ws):
        self.name = name
        self.ws = ws
        self.out_key = None
        self.in_key = None
        self.sent = 0
        self.received = 0
        self.answers = {}
        # An in-memory SQLite database that answers "db.query" when set.
        self.db = None

    async def handshake(self):
        priv = X25519PrivateKey.generate()
        pub = priv.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw)
        n = os.urandom(16)
        await self.ws.send(json.dumps({"t": "sec.init", "v": 1,
                                       "epk": base64.b64encode(pub).decode(),
                                       "n": base64.b64encode(n).decode()}))
        reply = json.loads(await self.ws.recv())
        if reply.get("t") != "sec.cert":
            raise RuntimeError("expected sec.cert, got %r" % reply)
        desk = base64.b64decode(reply["epk"], validate=True)
        transcript = LABEL + pub + n + desk + reply["cert"].encode()
        shared = priv.exchange(X25519PublicKey.from_public_bytes(desk))
        okm = HKDF(algorithm=hashes.SHA256(), length=64, salt=n,
                   info=LABEL + hashlib.sha256(transcript).digest()).derive(shared)
        self.out_key = ChaCha20Poly1305(okm[:32])
        self.in_key = ChaCha20Poly1305(okm[32:])

    async def send(self, msg):
        text = json.dumps(msg)
        if self.out_key is not None:
            sealed = self.out_key.encrypt(nonce(self.sent), text.encode(), None)
            self.sent += 1
            text = json.dumps({"t": "enc", "c": base64.b64encode(sealed).decode()})
        await self.ws.send(text)

    async def reply(self, answer, obj):
        replies = answer["reply"] if isinstance(answer["reply"], list) else [answer["reply"]]
        msgs = []
        for one in replies:
            msg = dict(one)
            for field in answer.get("copy", []):
                if field in obj:
                    msg[field] = obj[field]
            msgs.append(msg)
        if answer.get("delayMs", 0) > 0:
            await asyncio.sleep(answer["delayMs"] / 1000)
        try:
            for msg in msgs:
                await self.send(msg)
        except websockets.ConnectionClosed:
            pass
    def sql_answer(self, query):
        reply = {"t": "db.result", "id": query.get("id"), "name": query.get("name")}
        try:
            cur = self.db.execute(query.get("sql", ""))
            rows = [list(r) for r in cur.fetchall()]
            reply.update({"columns": [d[0] for d in cur.description or []], "rows": rows,
                          "total": len(rows), "ms": 1.5})
        except sqlite3.Error as e:
            reply.update({"error": str(e), "ms": 0.5})
        return reply

    async def pump(self):
        try:
            async for frame in self.ws:
                obj = json.loads(frame)
                sealed = False
                if self.in_key is not None:
                    if obj.get("t") != "enc":
                        emit({"op": "error", "name": self.name, "text": "plain frame on a secure link"})
                        continue
                    plain = self.in_key.decrypt(nonce(self.received),
                                                base64.b64decode(obj["c"], validate=True), None)
                    self.received += 1
                    obj = json.loads(plain)
                    sealed = True
                emit({"op": "recv", "name": self.name, "msg": obj, "sealed": sealed})
                answer = self.answers.get(obj.get("t")) if isinstance(obj, dict) else None
                if answer is not None:
                    asyncio.ensure_future(self.reply(answer, obj))
                if self.db is not None and obj.get("t") == "db.query":
                    await self.send(self.sql_answer(obj))
        except websockets.ConnectionClosed:
            pass
        except Exception as e:  # a failure is an event for the test, not a crash
            emit({"op": "error", "name": self.name, "text": repr(e)})
        emit({"op": "closed", "name": self.name})


async def main():
    links = {}
    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if not line:
            break
        line = line.strip()
        if not line:
            continue
        cmd = json.loads(line)
        name = cmd.get("name", "")
        try:
            if cmd["op"] == "open":
                ws = await websockets.connect(cmd["url"], max_size=None, ping_interval=None)
                link = Link(name, ws)
                if cmd.get("secure"):
                    await link.handshake()
                links[name] = link
                asyncio.ensure_future(link.pump())
                emit({"op": "opened", "name": name})
            elif cmd["op"] == "send":
                await links[name].send(cmd["msg"])
                emit({"op": "sent", "name": name})
            elif cmd["op"] == "burst":
                link = links[name]
                for i in range(cmd["count"]):
                    msg = dict(cmd["msg"])
                    msg[cmd["field"]] = str(i)
                    await link.send(msg)
                emit({"op": "sent", "name": name})
            elif cmd["op"] == "answer":
                link = links[name]
                if cmd.get("reply") is None:
                    link.answers.pop(cmd["on"], None)
                else:
                    link.answers[cmd["on"]] = cmd
                emit({"op": "answering", "name": name})
            elif cmd["op"] == "script":
                link = links[name]
                for step in cmd["steps"]:
                    if step.get("delayMs", 0) > 0:
                        await asyncio.sleep(step["delayMs"] / 1000)
                    await link.send(step["msg"])
                emit({"op": "sent", "name": name})
            elif cmd["op"] == "sqlite":
                db = sqlite3.connect(":memory:")
                db.executescript(cmd["setup"])
                links[name].db = db
                emit({"op": "sqlite", "name": name})
            elif cmd["op"] == "close":
                await links[name].ws.close()
            elif cmd["op"] == "quit":
                break
        except Exception as e:
            emit({"op": "error", "name": name, "text": repr(e)})
    for link in links.values():
        await link.ws.close()


asyncio.run(main())
