#!/usr/bin/env python3
"""Gathers the English templates of every visible text from the sources and
checks the translation tables against them.

A text is written at its call site as an English and a Russian literal:
  L10n::tr("Open", "Открыть")
  L10n::tr(L10nText::of("{1} rows", n), L10nText::of("{1} строк", n))
  BL::t(lang, "Disconnect", "Отключиться")        (feature lookups BL, WL, PL, ML)
A pair kept in a table for a later lookup ({"Compact", "Компактно"}) is found
by its Russian half, so texts that reach the lookup through a variable count
too.

  l10n-keys.py                 prints every key with the place it comes from
  l10n-keys.py --write FILE    writes the keys as JSON ({"tables": [...], "BL": [...], ...})
  l10n-keys.py --check         checks the ten language tables and the feature
                               tables; exits 1 naming every fault
  l10n-keys.py --missing LANG  prints the keys LANG's table lacks, one JSON string a line
Options: --src DIR (default: the src folder next to this script).
"""

import argparse
import json
import os
import re
import sys
from collections import Counter

LANGS = ["es", "fr", "cs", "tr", "el", "ar", "hi", "zh-Hans", "ja", "ko"]
FEATURES = {"BL": "BackendStrings.cpp", "WL": "WebStrings.cpp", "PL": "PushStrings.cpp", "ML": "ModelStrings.cpp"}
CYRILLIC = re.compile("[\u0400-\u04ff]")

# ---------------------------------------------------------------- tokenizer

TOKEN = re.compile(
    r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<pp>^[ \t]*\#[^\n]*(?:\\\n[^\n]*)*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]{0,16})\((?P<rawbody>.*?)\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
  | (?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<op>::|->|\S)
    """,
    re.VERBOSE | re.DOTALL | re.MULTILINE,
)

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v"}


def unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif n in "uU":
            width = 4 if n == "u" else 8
            out += chr(int(body[i + 2:i + 2 + width], 16)).encode("utf-8")
            i += 2 + width
        elif n in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            out += ESCAPES.get(n, n).encode("utf-8")
            i += 2
    return out.decode("utf-8", errors="replace")


class Tok:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line


def tokenize(source):
    toks = []
    line = 1
    for m in TOKEN.finditer(source):
        kind = m.lastgroup
        if kind in ("delim", "rawbody"):
            kind = "raw"
        text = m.group(0)
        if kind == "raw":
            value = m.group("rawbody")
        elif kind == "str":
            value = unescape(text[text.index('"') + 1:-1])
        else:
            value = text
        if kind not in ("ws", "comment", "pp"):
            if kind in ("raw", "str"):
                # Adjacent literals are one literal.
                if toks and toks[-1].kind == "str":
                    toks[-1].text += value
                else:
                    toks.append(Tok("str", value, line))
            else:
                toks.append(Tok(kind, value, line))
        line += text.count("\n")
    return toks


# ---------------------------------------------------------------- expressions

OPEN = {"(": ")", "[": "]", "{": "}"}
WRAPPERS = {"QStringLiteral", "QString", "fromUtf8", "QLatin1String", "u8", "L10nText", "tr_noop"}


def match_close(toks, i):
    """Index of the bracket closing the one at i."""
    depth = 0
    for j in range(i, len(toks)):
        t = toks[j].text if toks[j].kind == "op" else None
        if t in OPEN:
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
            if depth == 0:
                return j
    return len(toks) - 1


def top_level(toks, start, end):
    """(index, text) of the operators in [start, end) outside any bracket."""
    depth = 0
    for j in range(start, end):
        t = toks[j].text if toks[j].kind == "op" else None
        if t in OPEN:
            depth += 1
        elif t in (")", "]", "}"):
            depth -= 1
        elif t and depth == 0:
            yield j, t


def split_args(toks, open_i):
    """The top-level comma-separated arguments of the bracket at open_i, as (start, end) ranges."""
    close = match_close(toks, open_i)
    args, start = [], open_i + 1
    for j, t in top_level(toks, open_i + 1, close):
        if t == ",":
            args.append((start, j))
            start = j + 1
    if start < close:
        args.append((start, close))
    return args, close


def text_of(toks, start, end):
    """The templates an argument expression stands for, or None when it is not a literal text."""
    if start >= end:
        return None
    # cond ? A : B gives both.
    for j, t in top_level(toks, start, end):
        if t == "?":
            k, d2 = j + 1, 0
            while k < end:
                u = toks[k].text if toks[k].kind == "op" else None
                if u in OPEN or u == "?":
                    d2 += 1
                elif u in (")", "]", "}"):
                    d2 -= 1
                elif u == ":" and d2 == 0:
                    break
                elif u == ":" and d2 > 0:
                    d2 -= 1
                k += 1
            a = text_of(toks, j + 1, k)
            b = text_of(toks, k + 1, end)
            return (a or []) + (b or []) if (a or b) else None
    if end - start == 1 and toks[start].kind == "str":
        return [toks[start].text]
    # L10nText::of(LIT, ...), QStringLiteral(LIT), L10nText(LIT)
    j = start
    while j < end and (toks[j].kind == "ident" or toks[j].text == "::"):
        j += 1
    if j > start and j < end and toks[j].text == "(" and match_close(toks, j) == end - 1:
        name = toks[j - 1].text
        args, _ = split_args(toks, j)
        if args and (name == "of" or name in WRAPPERS):
            first = args[0]
            if name == "of":
                if first[1] - first[0] == 1 and toks[first[0]].kind == "str":
                    return [toks[first[0]].text]
                return None
            return text_of(toks, first[0], first[1])
    if toks[start].text == "(" and match_close(toks, start) == end - 1:
        return text_of(toks, start + 1, end - 1)
    return None


def cyrillic(texts):
    return texts is not None and any(CYRILLIC.search(t) for t in texts)


LOOKUPS = {("L10n", "tr"): "tables", ("BL", "t"): "BL", ("WL", "t"): "WL", ("PL", "t"): "PL", ("ML", "t"): "ML"}


def gather_file(path, found, unresolved, orphans):
    with open(path, encoding="utf-8") as f:
        toks = tokenize(f.read())
    used = set()  # token indices of literals already taken by a lookup
    rel = os.path.relpath(path)
    for i, t in enumerate(toks):
        if t.kind != "ident" or i < 2 or toks[i - 1].text != "::" or i + 1 >= len(toks) or toks[i + 1].text != "(":
            continue
        kind = LOOKUPS.get((toks[i - 2].text, t.text))
        if not kind:
            continue
        if i >= 3 and toks[i - 3].text == "::":
            pass
        args, _ = split_args(toks, i + 1)
        if len(args) == 3:
            args = args[1:]
        if len(args) != 2:
            continue
        en = text_of(toks, *args[0])
        if en is None:
            # A pass-through (a wrapper's own parameters) or a text from a table of pairs.
            unresolved.append(f"{rel}:{t.line}")
            continue
        for e in en:
            found.setdefault(kind, {}).setdefault(e, f"{rel}:{t.line}")
        used.update(range(args[0][0], args[1][1]))
    # A lookup fed from a variable: the file's pairs of literals whose second
    # half is Russian are the texts it looks up later.
    if not any(u.startswith(rel + ":") for u in unresolved):
        return
    pairs = 0
    for i, t in enumerate(toks):
        if t.kind != "op" or t.text != "," or i in used:
            continue
        # The expression before the comma.
        j, depth = i - 1, 0
        while j >= 0:
            u = toks[j].text if toks[j].kind == "op" else None
            if u in (")", "]", "}"):
                depth += 1
            elif u in OPEN:
                if depth == 0:
                    break
                depth -= 1
            elif u in (",", ";") and depth == 0:
                break
            j -= 1
        k, depth = i + 1, 0
        while k < len(toks):
            u = toks[k].text if toks[k].kind == "op" else None
            if u in OPEN:
                depth += 1
            elif u in (")", "]", "}"):
                if depth == 0:
                    break
                depth -= 1
            elif u in (",", ";") and depth == 0:
                break
            k += 1
        if any(x in used for x in range(j + 1, k)):
            continue
        en = text_of(toks, j + 1, i)
        ru = text_of(toks, i + 1, k)
        if en and cyrillic(ru) and not cyrillic(en):
            pairs += 1
            for e in en:
                found.setdefault("tables", {}).setdefault(e, f"{rel}:{toks[i].line}")
    if not pairs:
        orphans.append(rel)


def gather(src):
    found, unresolved, orphans = {}, [], []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(root, name)
            # The lookups and the feature tables hold translations, not call sites.
            if os.path.basename(root) == "localisation" and (
                    name in FEATURES.values() or name in ("L10n.cpp", "FeatureStrings.cpp")):
                continue
            gather_file(path, found, unresolved, orphans)
    # A text shown by both kinds of lookup needs a row in both.
    result = {"tables": found.get("tables", {})}
    for k in FEATURES:
        result[k] = found.get(k, {})
    return result, unresolved, orphans


# ---------------------------------------------------------------- checks

PLACEHOLDER = re.compile(r"(?<!\{)\{\d+\}(?!\})")
BRACES = re.compile(r"\{\{[^{}]*\}\}")
ARG = re.compile(r"%\d+")


def marker_faults(key, value):
    faults = []
    if not value:
        return ["empty translation"]
    if Counter(PLACEHOLDER.findall(key)) != Counter(PLACEHOLDER.findall(value)):
        faults.append("placeholders differ")
    if Counter(BRACES.findall(key)) != Counter(BRACES.findall(value)):
        faults.append("{{…}} markers differ")
    if key.count("**") != value.count("**"):
        faults.append("** markers differ")
    if key.count("`") != value.count("`"):
        faults.append("code span markers differ")
    if key.startswith(" ") != value.startswith(" "):
        faults.append("leading space differs")
    if key.endswith(" ") != value.endswith(" "):
        faults.append("trailing space differs")
    if key.startswith("▸ ") and not value.startswith("▸ "):
        faults.append("leading ▸ lost")
    if key.endswith("…") and not value.endswith("…"):
        faults.append("trailing … lost")
    if Counter(ARG.findall(key)) != Counter(ARG.findall(value)):
        faults.append("%N arguments differ")
    if key.count("⌘") != value.count("⌘"):
        faults.append("⌘ differs")
    return faults


def load_table(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    dupes = []

    def pairs(items):
        seen = {}
        for k, v in items:
            if k in seen:
                dupes.append(k)
            seen[k] = v
        return seen

    table = json.loads(text, object_pairs_hook=pairs)
    if not isinstance(table, dict) or not all(isinstance(v, str) for v in table.values()):
        raise ValueError("not an object of strings")
    return table, dupes


def load_features(path):
    """The (key, ten values) entries of a feature table source."""
    with open(path, encoding="utf-8") as f:
        toks = tokenize(f.read())
    entries = []
    for i in range(len(toks) - 3):
        if toks[i].text == "{" and toks[i + 1].kind == "str" and toks[i + 2].text == "," and toks[i + 3].text == "{":
            args, _ = split_args(toks, i + 3)
            values = [toks[a].text if b - a == 1 and toks[a].kind == "str" else "" for a, b in args]
            entries.append((toks[i + 1].text, values))
    return entries


def short(s):
    return json.dumps(s, ensure_ascii=False)


def check(src, keys, notes):
    faults = []
    l10n = os.path.join(src, "localisation")
    expected = set(keys["tables"])
    featured = set().union(*(keys[k] for k in FEATURES))
    for lang in LANGS:
        path = os.path.join(l10n, "resources", "tables", lang + ".json")
        try:
            table, dupes = load_table(path)
        except (OSError, ValueError) as e:
            faults.append(f"{lang}: the table does not load: {e}")
            continue
        for k in dupes:
            faults.append(f"{lang}: key twice: {short(k)}")
        for k in sorted(expected - set(table)):
            faults.append(f"{lang}: missing key {short(k)} ({keys['tables'][k]})")
        # A feature lookup falls back to these tables, so its texts may have rows too.
        for k in sorted(set(table) - expected - featured):
            faults.append(f"{lang}: key no call site uses: {short(k)}")
        for k, v in table.items():
            for fault in marker_faults(k, v):
                faults.append(f"{lang}: {fault}: {short(k)} → {short(v)}")
    for lookup, name in FEATURES.items():
        entries = load_features(os.path.join(l10n, name))
        seen = Counter(k for k, _ in entries)
        for k, n in seen.items():
            if n > 1:
                faults.append(f"{name}: key twice: {short(k)}")
        want = set(keys[lookup])
        for k in sorted(want - set(seen)):
            faults.append(f"{name}: missing key {short(k)} ({keys[lookup][k]})")
        # The feature tables are fixed lists written with their areas, so a row
        # can precede the view that shows it; it is named, not failed.
        for k in sorted(set(seen) - want):
            notes.append(f"{name}: key no {lookup}::t call site uses yet: {short(k)}")
        for k, values in entries:
            if len(values) != len(LANGS):
                faults.append(f"{name}: {len(values)} translations instead of {len(LANGS)}: {short(k)}")
            for lang, v in zip(LANGS, values):
                for fault in marker_faults(k, v):
                    faults.append(f"{name}[{lang}]: {fault}: {short(k)} → {short(v)}")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--src", default=os.path.join(here, "..", "src"))
    ap.add_argument("--write")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--missing")
    ap.add_argument("--unresolved", action="store_true", help="list lookups whose English text is not a literal")
    a = ap.parse_args()
    src = os.path.normpath(a.src)
    keys, unresolved, orphans = gather(src)
    if a.unresolved:
        print("\n".join(unresolved))
        return 0
    if a.write:
        with open(a.write, "w", encoding="utf-8") as f:
            json.dump({k: sorted(v) for k, v in keys.items()}, f, ensure_ascii=False, indent=1)
            f.write("\n")
        return 0
    if a.missing:
        if a.missing in FEATURES:
            have = {k for k, _ in load_features(os.path.join(src, "localisation", FEATURES[a.missing]))}
            want = keys[a.missing]
        else:
            have = set(load_table(os.path.join(src, "localisation", "resources", "tables", a.missing + ".json"))[0])
            want = keys["tables"]
        for k in sorted(set(want) - have):
            print(short(k))
        return 0
    if a.check:
        notes = []
        faults = check(src, keys, notes)
        for rel in orphans:
            faults.append(f"{rel}: a lookup takes its English text from a variable, and the file holds no "
                          "pairs of English and Russian literals to gather it from")
        for n in notes:
            print("note: " + n)
        for f in faults:
            print(f)
        counts = ", ".join(f"{k} {len(v)}" for k, v in keys.items())
        print(f"{len(faults)} faults; keys: {counts}")
        return 1 if faults else 0
    for kind, table in keys.items():
        for k, where in sorted(table.items()):
            print(f"{kind}\t{where}\t{short(k)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
