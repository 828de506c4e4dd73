#!/usr/bin/python3
"""Exits 0 when two files hold the same JSON value (json.loads of each)."""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as a, open(sys.argv[2], encoding="utf-8") as b:
    left, right = json.load(a), json.load(b)
if left != right:
    print("differ:\n%r\n%r" % (left, right))
    sys.exit(1)
print("equal")
