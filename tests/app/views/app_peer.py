#!/usr/bin/python3
"""Plays apps on the debug link for the main window tests.

Reads one JSON object per line on stdin and answers each with one line:
  {"op":"open","name":N}              -> ok once the WebSocket is open
  {"op":"send","name":N,"msg":{...}}  -> ok once the frame is written
Anything that fails answers "error: <text>". Links stay open until stdin ends.
"""
import asyncio
import json
import sys

import websockets


async def main(port):
    links = {}
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            break
        try:
            cmd = json.loads(line)
            if cmd["op"] == "open":
                links[cmd["name"]] = await websockets.connect("ws://127.0.0.1:%d" % port, max_size=None)
            elif cmd["op"] == "send":
                await links[cmd["name"]].send(json.dumps(cmd["msg"]))
            reply = "ok"
        except Exception as exc:  # reported to the test, which fails with it
            reply = "error: %s" % exc
        sys.stdout.write(reply + "\n")
        sys.stdout.flush()
    for ws in links.values():
        await ws.close()


asyncio.run(main(int(sys.argv[1])))
