#!/usr/bin/env python3
"""Builds release archives for the updater's tests and signs them as a
release would be signed, over zipfile and the cryptography package.

Reads one JSON object on stdin:
  {"zip": PATH, "entries": [{"name": N, "data": TEXT, "mode": OCTAL_INT,
   "link": TARGET}], "raw": TEXT, "seed": HEX32, "version": V}
"entries" become the archive (a "link" entry is a symbolic link; a name
ending in "/" is a folder); "raw" instead writes those bytes as they are.
Writes {"sha256", "signature", "publicKey"} (base64 for the last two): the
signature over "mirelto-update\\n" + version + "\\n" + the digest."""

import base64
import hashlib
import json
import stat
import sys
import zipfile

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey


def build(spec):
    path = spec["zip"]
    if "raw" in spec:
        with open(path, "wb") as f:
            f.write(spec["raw"].encode())
        return
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for entry in spec["entries"]:
            info = zipfile.ZipInfo(entry["name"], date_time=(2026, 1, 1, 0, 0, 0))
            info.create_system = 3  # Unix, so unzip keeps modes and links
            if "link" in entry:
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
                z.writestr(info, entry["link"])
            elif entry["name"].endswith("/"):
                info.external_attr = (stat.S_IFDIR | 0o755) << 16
                z.writestr(info, "")
            else:
                info.external_attr = (stat.S_IFREG | entry.get("mode", 0o644)) << 16
                z.writestr(info, entry.get("data", ""))


def main():
    spec = json.load(sys.stdin)
    build(spec)
    with open(spec["zip"], "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    key = Ed25519PrivateKey.from_private_bytes(bytes.fromhex(spec["seed"]))
    message = b"mirelto-update\n" + spec["version"].encode() + b"\n" + digest.encode()
    public = key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    json.dump({
        "sha256": digest,
        "signature": base64.b64encode(key.sign(message)).decode(),
        "publicKey": base64.b64encode(public).decode(),
    }, sys.stdout)


if __name__ == "__main__":
    main()
