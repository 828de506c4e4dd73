"""WebSocket and event-stream peers for the realtime client, on loopback.

Prints "ports <ws> <sse>" once both listen, then one line per event-stream
request: "sse <path> <headers as JSON>". The path picks the behaviour.
With --cert and --key the WebSocket side speaks TLS.
"""
import argparse
import asyncio
import json
import ssl
import sys

import websockets


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


async def ws_handler(ws, path):
    parts = path.strip("/").split("/")
    mode = parts[0]
    if mode == "echo":
        async for message in ws:
            await ws.send(message)
    elif mode == "headers":
        await ws.send(json.dumps({k.lower(): v for k, v in ws.request_headers.raw_items()}))
        await ws.wait_closed()
    elif mode == "binary":
        await ws.send("h\u00e9llo".encode("utf-8"))
        await ws.send(b"\xff\xfe\x00\x01")
        await ws.wait_closed()
    elif mode == "fragments":
        await ws.send(["frag", "ment", "ed \u00e9"])
        await ws.wait_closed()
    elif mode == "close":
        code = int(parts[1])
        reason = parts[2] if len(parts) > 2 else ""
        await ws.send("before close")
        await ws.close(code, reason)
    elif mode == "drop":
        await ws.send("before drop")
        await asyncio.sleep(0.05)
        ws.transport.abort()
    elif mode == "big":
        await ws.send("x" * int(parts[1]))
        await ws.wait_closed()
    elif mode == "rate":
        # A steady flow: `per_second` messages a second for `seconds`.
        per_second, seconds = int(parts[1]), float(parts[2])
        loop = asyncio.get_running_loop()
        start = loop.time()
        sent = 0
        while loop.time() - start < seconds:
            due = int((loop.time() - start) * per_second)
            while sent < due:
                await ws.send('{"n":%d,"text":"a message of the flow"}' % sent)
                sent += 1
            await asyncio.sleep(0.005)
        await ws.send("rate done")
        await ws.wait_closed()
    elif mode == "flood":
        count = int(parts[1])
        for i in range(count):
            await ws.send("message %d" % i)
        await ws.send("flood done")
        await ws.wait_closed()
    else:
        await ws.close(4004, "unknown path")


async def write_chunks(writer, chunks, pause=0.02):
    for chunk in chunks:
        writer.write(chunk)
        await writer.drain()
        await asyncio.sleep(pause)


async def sse_handler(reader, writer):
    # A client that goes away mid-stream is part of the tests.
    try:
        await serve_stream(reader, writer)
    except ConnectionError:
        pass


async def serve_stream(reader, writer):
    try:
        head = await reader.readuntil(b"\r\n\r\n")
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError):
        writer.close()
        return
    lines = head.decode("latin-1").split("\r\n")
    path = lines[0].split(" ")[1]
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            name, value = line.split(":", 1)
            headers[name.strip().lower()] = value.strip()
    say("sse %s %s" % (path, json.dumps(headers, sort_keys=True)))
    parts = path.strip("/").split("/")
    mode = parts[0]

    if mode == "status":
        body = b"not an event stream\n\ndata: never\n\n"
        writer.write(b"HTTP/1.1 %s Oops\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
                     b"Connection: close\r\n\r\n" % (parts[1].encode(), len(body)) + body)
        await writer.drain()
        writer.close()
        return

    writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                 b"Connection: close\r\n\r\n")
    if mode == "events":
        # Split anywhere, CR, LF and CR LF line ends, comments, ids and retry.
        await write_chunks(writer, [
            b": a comment\r\n",
            b"event: greet\r",
            b"\nid: 7\ndata: hel",
            b"lo\ndata: world\r\n\r",
            b"\n",
            b"retry: 3000\ndata: second\n\n",
            b"id: 8\n\n",
            b"data: \xff\xfe bad bytes\n\n",
            b"data: unfinished",
        ])
    elif mode == "hold":
        await write_chunks(writer, [b"id: h1\ndata: held\n\n"])
        try:
            await reader.read()
        except ConnectionError:
            pass
    elif mode == "endless":
        megabytes = int(parts[1])
        await write_chunks(writer, [b"data: first\n\n", b"data: "], 0)
        block = b"y" * (1 << 20)
        for _ in range(megabytes):
            writer.write(block)
            await writer.drain()
        await write_chunks(writer, [b"\n\ndata: after\n\n"], 0)
    elif mode == "nolines":
        # Data lines with no blank line between them, then the end.
        line = b"data: " + b"z" * 1023 + b"\n"
        for _ in range(int(parts[1]) * 1024):
            writer.write(line)
            if writer.transport.get_write_buffer_size() > (1 << 20):
                await writer.drain()
        await write_chunks(writer, [b"\ndata: after\n\n"], 0)
    try:
        await writer.drain()
        writer.close()
        await writer.wait_closed()
    except ConnectionError:
        pass


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    ws_server = await websockets.serve(ws_handler, "127.0.0.1", 0, ssl=context, subprotocols=["chat", "other"],
                                       max_size=None)
    sse_server = await asyncio.start_server(sse_handler, "127.0.0.1", 0)
    ws_port = ws_server.sockets[0].getsockname()[1]
    sse_port = sse_server.sockets[0].getsockname()[1]
    say("ports %d %d" % (ws_port, sse_port))
    # Ends when the test closes our stdin.
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)


asyncio.run(main())
