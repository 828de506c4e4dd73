#!/usr/bin/python3
"""Plays one app on the debug link for the rule and breakpoint tests.

Usage: rules_peer.py PORT. Connects to ws://127.0.0.1:PORT, prints
{"op":"open"} once connected, then every frame the desktop writes as
{"op":"recv","msg":...}, one JSON object per line. Each line read from stdin
is a JSON object sent as one text frame. Ends when stdin closes.
"""
import asyncio
import json
import sys

import websockets


def emit(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def main(port):
    loop = asyncio.get_running_loop()
    async with websockets.connect("ws://127.0.0.1:%d" % port, max_size=None) as ws:
        emit({"op": "open"})

        async def pump():
            async for frame in ws:
                emit({"op": "recv", "msg": json.loads(frame)})

        reader = asyncio.ensure_future(pump())
        while True:
            line = await loop.run_in_executor(None, sys.stdin.readline)
            if not line:
                break
            await ws.send(line.strip())
        reader.cancel()


try:
    asyncio.run(main(int(sys.argv[1])))
except Exception as e:  # reported to the test, which fails with it
    emit({"op": "error", "text": repr(e)})
    sys.exit(1)
