"""Python's json module as the peer of the API client's record files.

check PATH: the file holds {"collection": ..., "environment": ...} as the
records write it; every member is present, keys are sorted and "/" is not
escaped. write PATH: writes a collection as another program might, with
extra members, nulls and wrong types.
"""
import json
import sys

MEMBERS = {
    "pair": {"id", "key", "value", "enabled", "file"},
    "auth": {"kind", "token", "username", "password", "keyName", "keyValue", "inQuery"},
    "check": {"id", "enabled", "kind", "path", "op", "value"},
    "capture": {"id", "enabled", "variable", "path", "fromHeader"},
    "request": {"id", "name", "method", "url", "params", "headers", "bodyKind", "body", "form", "auth",
                "checks", "captures"},
    "collection": {"id", "name", "requests", "variables", "open"},
    "environment": {"id", "name", "variables"},
}


def ordered(pairs):
    keys = [k for k, _ in pairs]
    assert keys == sorted(keys), f"keys not sorted: {keys}"
    return dict(pairs)


def expect(kind, value, seen):
    assert isinstance(value, dict), f"{kind} is not an object"
    assert set(value) == MEMBERS[kind], f"{kind} members {sorted(value)}"
    seen[kind] = seen.get(kind, 0) + 1
    if kind == "request":
        for name in ("params", "headers", "form"):
            for p in value[name]:
                expect("pair", p, seen)
        expect("auth", value["auth"], seen)
        for c in value["checks"]:
            expect("check", c, seen)
        for c in value["captures"]:
            expect("capture", c, seen)
    elif kind in ("collection", "environment"):
        for v in value["variables"]:
            expect("pair", v, seen)
        for r in value.get("requests", []):
            expect("request", r, seen)


def check(path):
    text = open(path, encoding="utf-8").read()
    assert "\\/" not in text, "a slash was escaped"
    doc = json.loads(text, object_pairs_hook=ordered)
    seen = {}
    expect("collection", doc["collection"], seen)
    expect("environment", doc["environment"], seen)
    print(json.dumps(seen, sort_keys=True))


def write(path):
    collection = {
        "id": "C-1",
        "name": "From Python",
        "open": None,
        "color": "blue",
        "variables": [{"key": "base", "value": "http://h/v1", "enabled": "yes", "note": 1}],
        "requests": [
            {
                "id": "R-1",
                "name": None,
                "method": 5,
                "url": "http://h/a/b?x=1",
                "bodyKind": "JSON",
                "body": ["not", "text"],
                "params": [{"key": "x", "value": "1", "file": None}],
                "headers": [{"key": "A"}, "oops"],
                "form": {"key": "f"},
                "auth": {"kind": "basic", "username": "u", "password": 7, "inQuery": "true", "x": {}},
                "checks": [{"kind": "header", "path": "ETag", "op": "contains", "value": 3, "enabled": False}],
                "captures": [{"variable": "v", "fromHeader": True}],
                "extra": {"nested": [1, 2, 3]},
            },
            {"name": "second", "auth": "none", "checks": None},
        ],
    }
    with open(path, "w", encoding="utf-8") as f:
        json.dump(collection, f, indent=1)


if __name__ == "__main__":
    {"check": check, "write": write}[sys.argv[1]](sys.argv[2])
