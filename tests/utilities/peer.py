"""Answers the utility tests with Python's own libraries.

Reads one JSON request from standard input: {"op": name, "items": [...]},
and writes a JSON list with one answer per item."""

import base64
import hashlib
import hmac
import json
import sys
import urllib.parse
import uuid


def url_encode(s):
    return urllib.parse.quote(s, safe="")


def url_decode(s):
    return urllib.parse.unquote_plus(s, errors="strict")


def query(s):
    q = urllib.parse.urlsplit(s.strip()).query
    rows = []
    for piece in q.split("&"):
        if not piece:
            continue
        name, _, value = piece.partition("=")
        rows.append([urllib.parse.unquote(name), urllib.parse.unquote(value)])
    return rows


def digests(s):
    b = s.encode("utf-8", "surrogatepass")
    return [hashlib.md5(b).hexdigest(), hashlib.sha1(b).hexdigest(),
            hashlib.sha256(b).hexdigest(), hashlib.sha512(b).hexdigest()]


def hmac256(item):
    return hmac.new(item[1].encode(), item[0].encode(), hashlib.sha256).hexdigest()


def uuid_check(s):
    u = uuid.UUID(s)
    return [u.version, u.variant == uuid.RFC_4122, str(u) == s.lower() or u.hex == s.lower()]


def pretty(s):
    # The writer's layout: sorted keys, two spaces, " : ", "\/".
    text = json.dumps(json.loads(s), indent=2, sort_keys=True, ensure_ascii=False,
                      separators=(",", " : "))
    return text.replace("/", "\\/")


def minify(s):
    return json.dumps(json.loads(s), sort_keys=True, ensure_ascii=False, separators=(",", ":"))


def jwt_token(item):
    import jwt
    return jwt.encode(item["payload"], item["key"], algorithm="HS256", headers=item.get("headers"))


def cron_runs(item):
    import datetime
    import zoneinfo
    from croniter import croniter
    zone = zoneinfo.ZoneInfo(item["zone"])
    start = datetime.datetime.fromtimestamp(item["after"], zone)
    it = croniter(item["expr"], start)
    return [int(it.get_next(datetime.datetime).timestamp()) for _ in range(item["count"])]


def ordered_corpus(count):
    """Documents for the order-keeping reader, with Python's reading of each."""
    import random
    rnd = random.Random(20261221)
    keys = ["id", "name", "userId", "user_id", "é", "ключ", "日本", "emoji😀", "a b", "", "\\", "q\"x", "tab\t"]

    def text(s):
        # Escapes of every kind, chosen at random, surrogate pairs included.
        out = []
        for ch in s:
            r = rnd.random()
            if ch in '"\\':
                out.append("\\" + ch)
            elif ord(ch) < 0x20:
                out.append("\\u%04x" % ord(ch))
            elif r < 0.3 and ord(ch) > 0x7f:
                b = ch.encode("utf-16-be")
                out.append("".join("\\u%02x%02x" % (b[i], b[i + 1]) for i in range(0, len(b), 2)))
            elif r < 0.35:
                out.append("\\u%04X" % ord(ch) if ord(ch) < 0x10000 else ch)
            else:
                out.append(ch)
        return '"' + "".join(out) + '"'

    def scalar():
        return rnd.choice(["null", "true", "false", "0", "-12", "3.25", "1e5", "-0.5E-3", "12345678901234567890",
                           text(rnd.choice(["plain", "ünï", "😀 smile", "a/b", "line\nbreak", ""]))])

    def value(depth):
        r = rnd.random()
        if depth > 4 or r < 0.35:
            return scalar()
        if r < 0.65:
            members = []
            for _ in range(rnd.randint(0, 6)):
                members.append(text(rnd.choice(keys)) + rnd.choice([":", " : ", ":\n "]) + value(depth + 1))
            return "{" + ",".join(members) + "}"
        if r < 0.85:
            # Objects sharing some keys, as captured lists have.
            items = []
            for _ in range(rnd.randint(0, 5)):
                chosen = rnd.sample(keys, rnd.randint(0, 4))
                items.append("{" + ",".join(text(k) + ":" + value(depth + 2) for k in chosen) + "}")
            return "[" + ", ".join(items) + "]"
        return "[" + ",".join(value(depth + 1) for _ in range(rnd.randint(0, 4))) + "]"

    class Members(list):
        pass

    def pairs(items):
        order, values = [], {}
        for k, v in items:
            if k not in values:
                order.append(k)
            values[k] = v
        return Members((k, values[k]) for k in order)

    def tag(v):
        if isinstance(v, Members):
            return ["o", [[k, tag(x)] for k, x in v]]
        if isinstance(v, tuple):
            return list(v)
        if v is None:
            return ["n"]
        if v is True or v is False:
            return ["b", v]
        if isinstance(v, str):
            return ["s", v]
        return ["a", [tag(x) for x in v]]

    docs = []
    while len(docs) < count:
        doc = value(0)
        if doc[0] not in "{[":
            continue
        parsed = json.loads(doc, object_pairs_hook=pairs, parse_int=lambda t: ("i", t),
                            parse_float=lambda t: ("d", t), parse_constant=lambda t: ("x", t))
        docs.append([doc, tag(parsed)])
    return docs


OPS = {"ordered_corpus": ordered_corpus, "cron": cron_runs, "url_encode": url_encode, "url_decode": url_decode, "query": query, "digests": digests,
       "hmac": hmac256, "uuid": uuid_check, "pretty": pretty, "minify": minify, "jwt": jwt_token}


def main():
    request = json.load(sys.stdin)
    op = OPS[request["op"]]
    out = []
    for item in request["items"]:
        try:
            out.append(op(item))
        except Exception as e:  # the test compares failures too
            out.append({"error": type(e).__name__})
    json.dump(out, sys.stdout, ensure_ascii=False)


main()
