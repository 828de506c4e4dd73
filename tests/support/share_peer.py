#!/usr/bin/env python3
"""A second, independent implementation of the share layouts over the
cryptography package: sealed blobs, signed bytes, 92-byte wrapped keys,
fingerprints and links. Reads {"ops": [...]} as JSON on stdin and writes
{"results": [...]}, one result per operation; bytes travel as standard
Base64. `share_peer.py vectors PATH` writes the fixed vector file."""

import base64
import hashlib
import json
import sys

from cryptography.exceptions import InvalidSignature, InvalidTag
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
import os

SHARE_LABEL = b"mirelto-share-v1|"
WRAP_LABEL = b"mirelto-share-v1 wrap"
RAW = serialization.Encoding.Raw, serialization.PublicFormat.Raw


def b64(data):
    return base64.b64encode(data).decode()


def unb64(text):
    return base64.b64decode(text, validate=True)


def seal(payload, kind, signer_seed, key=None, nonce=None):
    key = key or os.urandom(32)
    nonce = nonce or os.urandom(12)
    blob = nonce + ChaCha20Poly1305(key).encrypt(nonce, payload, SHARE_LABEL + kind.encode())
    signature = Ed25519PrivateKey.from_private_bytes(signer_seed).sign(signed(blob, kind))
    return key, blob, signature


def signed(blob, kind):
    return SHARE_LABEL + kind.encode() + b"|" + hashlib.sha256(blob).digest()


def open_blob(blob, kind, key):
    if len(blob) < 28:
        raise ValueError("blob too short")
    return ChaCha20Poly1305(key).decrypt(blob[:12], blob[12:], SHARE_LABEL + kind.encode())


def wrap_key(salt, secret):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=WRAP_LABEL).derive(secret)


def wrap(key, recipient_text, ephemeral=None, nonce=None):
    recipient = unb64(recipient_text)
    eph = X25519PrivateKey.from_private_bytes(ephemeral) if ephemeral else X25519PrivateKey.generate()
    secret = eph.exchange(X25519PublicKey.from_public_bytes(recipient))
    eph_pub = eph.public_key().public_bytes(*RAW)
    salt = eph_pub + recipient
    nonce = nonce or os.urandom(12)
    return eph_pub + nonce + ChaCha20Poly1305(wrap_key(salt, secret)).encrypt(nonce, key, salt)


def unwrap(wrapped, private):
    if len(wrapped) != 92:
        raise ValueError("Bad wrapped key")
    own = X25519PrivateKey.from_private_bytes(private)
    secret = own.exchange(X25519PublicKey.from_public_bytes(wrapped[:32]))
    salt = wrapped[:32] + own.public_key().public_bytes(*RAW)
    return ChaCha20Poly1305(wrap_key(salt, secret)).decrypt(wrapped[32:44], wrapped[44:], salt)


def verify(sign_pub, blob, kind, signature):
    try:
        Ed25519PublicKey.from_public_bytes(sign_pub).verify(signature, signed(blob, kind))
        return True
    except (InvalidSignature, ValueError):
        return False


def fingerprint(enc_text, sign_text):
    def raw(text):
        try:
            return unb64(text)
        except Exception:
            return b""
    digest = hashlib.sha256(raw(enc_text) + raw(sign_text)).hexdigest().upper()[:32]
    return " ".join(digest[i:i + 4] for i in range(0, 32, 4))


def link(share_id, key):
    return "mirelto://share/" + share_id + "#" + base64.urlsafe_b64encode(key).decode().rstrip("=")


def public_keys(enc_private=None, sign_seed=None):
    out = {}
    if enc_private is not None:
        out["encKey"] = b64(X25519PrivateKey.from_private_bytes(enc_private).public_key().public_bytes(*RAW))
    if sign_seed is not None:
        out["signKey"] = b64(Ed25519PrivateKey.from_private_bytes(sign_seed).public_key().public_bytes(*RAW))
    return out


def check_payload(raw, kind):
    """Problems of a payload's bytes: order of keys, escaping, header fields."""
    problems = []

    def ordered(pairs):
        keys = [k for k, _ in pairs]
        if keys != sorted(keys):
            problems.append("keys out of order: %r" % keys)
        return dict(pairs)

    text = raw.decode("utf-8")
    value = json.loads(text, object_pairs_hook=ordered)
    # Every "/" of the text must be written "\/"; none appears bare.
    for i, ch in enumerate(text):
        if ch == "/" and (i == 0 or text[i - 1] != "\\"):
            problems.append("bare slash at %d" % i)
            break
    # Compact: no white space outside strings.
    inside = escaped = False
    for ch in text:
        if inside:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                inside = False
        elif ch == '"':
            inside = True
        elif ch in " \t\r\n":
            problems.append("not compact")
            break
    if value.get("format") != "mirelto-share":
        problems.append("format")
    if value.get("version") != 1 or type(value.get("version")) is not int:
        problems.append("version")
    if value.get("kind") != kind:
        problems.append("kind")
    if type(value.get("createdAt")) is not int:
        problems.append("createdAt")
    return {"problems": problems, "item": value.get("item"), "title": value.get("title")}


def run(op):
    name = op["op"]
    try:
        if name == "seal":
            key, blob, signature = seal(unb64(op["payload"]), op["kind"], unb64(op["signer"]),
                                        unb64(op["key"]) if "key" in op else None,
                                        unb64(op["nonce"]) if "nonce" in op else None)
            return {"key": b64(key), "blob": b64(blob), "signature": b64(signature)}
        if name == "open":
            return {"payload": b64(open_blob(unb64(op["blob"]), op["kind"], unb64(op["key"])))}
        if name == "verify":
            return {"ok": verify(unb64(op["signKey"]), unb64(op["blob"]), op["kind"], unb64(op["signature"]))}
        if name == "wrap":
            return {"wrapped": b64(wrap(unb64(op["key"]), op["encKey"],
                                        unb64(op["ephemeral"]) if "ephemeral" in op else None,
                                        unb64(op["nonce"]) if "nonce" in op else None))}
        if name == "unwrap":
            return {"key": b64(unwrap(unb64(op["wrapped"]), unb64(op["private"])))}
        if name == "fingerprint":
            return {"fingerprint": fingerprint(op["encKey"], op["signKey"])}
        if name == "link":
            return {"link": link(op["id"], unb64(op["key"]))}
        if name == "publicKeys":
            return public_keys(unb64(op["enc"]) if "enc" in op else None,
                               unb64(op["sign"]) if "sign" in op else None)
        if name == "checkPayload":
            return check_payload(unb64(op["payload"]), op["kind"])
        return {"error": "unknown op " + name}
    except (InvalidTag, ValueError, KeyError, TypeError) as e:
        return {"error": type(e).__name__ + ": " + str(e)}


def vectors():
    """Fixed inputs and what they must give, byte for byte."""
    enc_private = bytes(range(1, 33))
    sign_seed = bytes(range(101, 133))
    key = bytes(range(201, 233))
    nonce = bytes([7] * 12)
    ephemeral = bytes(range(31, -1, -1))
    wrap_nonce = bytes([9] * 12)
    kind = "api.request"
    payload = b'{"createdAt":1766102400000,"format":"mirelto-share","item":{"url":"https:\\/\\/x.test\\/a"},' \
              b'"kind":"api.request","title":"x.test\\/a","version":1}'
    pubs = public_keys(enc_private, sign_seed)
    _, blob, signature = seal(payload, kind, sign_seed, key, nonce)
    wrapped = wrap(key, pubs["encKey"], ephemeral, wrap_nonce)
    return {
        "inputs": {"encPrivate": b64(enc_private), "signSeed": b64(sign_seed), "key": b64(key),
                   "nonce": b64(nonce), "ephemeral": b64(ephemeral), "wrapNonce": b64(wrap_nonce),
                   "kind": kind, "payload": b64(payload), "id": "AbCdEfGhIjKlMnOpQrStUv"},
        "encKey": pubs["encKey"], "signKey": pubs["signKey"],
        "blob": b64(blob), "signature": b64(signature), "wrapped": b64(wrapped),
        "fingerprint": fingerprint(pubs["encKey"], pubs["signKey"]),
        "link": link("AbCdEfGhIjKlMnOpQrStUv", key),
    }


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "vectors":
        with open(sys.argv[2], "w") as f:
            json.dump(vectors(), f, indent=2, sort_keys=True)
            f.write("\n")
        return
    if len(sys.argv) == 2 and sys.argv[1] == "print-vectors":
        json.dump(vectors(), sys.stdout, indent=2, sort_keys=True)
        sys.stdout.write("\n")
        return
    request = json.load(sys.stdin)
    json.dump({"results": [run(op) for op in request["ops"]]}, sys.stdout)


if __name__ == "__main__":
    main()
