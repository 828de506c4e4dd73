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


OPS = {"cron": cron_runs, "url_encode": url_encode, "url_decode": url_decode, "query": query, "digests": digests,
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
