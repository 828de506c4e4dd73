#!/usr/bin/python3
"""Makes and checks the corpus of the full-text round trip.

  gen CORPUS COUNT SEED   writes COUNT random JSON arrays and objects, one per line
  check CORPUS OUT        OUT holds the program's texts of them, separated by NUL;
                          each must read back (json.loads) as the same value
Prints "ok N" or the first difference.
"""
import json
import random
import sys

ALPHABET = "ab/\\\"\n\t\u00e9\u4e2d\U0001f600 {}[]:,\u2028\x01"


def text(rng):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(0, 12)))


def number(rng):
    return rng.choice([
        rng.randint(-10**6, 10**6),
        rng.randint(-2**63, 2**63),
        rng.random() * 10 ** rng.randint(-20, 20),
        -0.5, 1e300, 5e-324, 0,
    ])


def value(rng, depth):
    roll = rng.random()
    if depth > 5 or roll < 0.45:
        return rng.choice([None, True, False, number(rng), text(rng), text(rng)])
    if roll < 0.7:
        return [value(rng, depth + 1) for _ in range(rng.randint(0, 6))]
    return {text(rng): value(rng, depth + 1) for _ in range(rng.randint(0, 6))}


def gen(path, count, seed):
    rng = random.Random(seed)
    with open(path, "w", encoding="utf-8") as f:
        for i in range(count):
            root = value(rng, 0)
            if not isinstance(root, (list, dict)):
                root = [root] if i % 2 else {"k": root}
            f.write(json.dumps(root, ensure_ascii=bool(i % 2)) + "\n")


def check(corpus, out):
    with open(corpus, encoding="utf-8") as f:
        inputs = [json.loads(line) for line in f]
    with open(out, "rb") as f:
        texts = f.read().split(b"\0")
    if texts and texts[-1] == b"":
        texts.pop()
    if len(texts) != len(inputs):
        print("count %d != %d" % (len(texts), len(inputs)))
        return 1
    for i, (a, t) in enumerate(zip(inputs, texts)):
        try:
            b = json.loads(t.decode("utf-8"))
        except Exception as e:  # the text itself is the finding
            print("item %d does not read back: %r\n%s" % (i, e, t[:400]))
            return 1
        if a != b:
            print("item %d differs:\n%r\n%r" % (i, a, b))
            return 1
    print("ok %d" % len(inputs))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "gen":
        gen(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(check(sys.argv[2], sys.argv[3]))
