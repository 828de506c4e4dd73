#!/usr/bin/env python3
"""Counts the include arrows between the folders of src/ and checks them
against the layer order that src/CMakeLists.txt declares (mirelto_layers,
lowest first): a folder may include only itself and the folders below it.

  scripts/layers.py            prints the arrows, the two-way pairs and every
                               include against the order; fails on any
  scripts/layers.py --summary  prints the counts only
"""
import collections
import os
import re
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
src = os.path.join(root, 'src')

text = open(os.path.join(src, 'CMakeLists.txt')).read()
m = re.search(r'set\(mirelto_layers\s+([^)]*)\)', text)
if not m:
    sys.exit('src/CMakeLists.txt declares no mirelto_layers')
order = m.group(1).split()
rank = {name: i for i, name in enumerate(order)}

folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
unranked = [d for d in folders if d not in rank]
missing = [d for d in order if d not in folders]

include = re.compile(r'\s*#\s*include\s+"([^"/]+)/[^"]*"')
arrows = collections.Counter()
against = []
for folder in folders:
    for base, _, files in os.walk(os.path.join(src, folder)):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(base, name)
            with open(path, errors='replace') as f:
                for number, line in enumerate(f, 1):
                    hit = include.match(line)
                    if not hit or hit.group(1) == folder or hit.group(1) not in folders:
                        continue
                    target = hit.group(1)
                    arrows[(folder, target)] += 1
                    if folder in rank and target in rank and rank[target] > rank[folder]:
                        against.append(f'{os.path.relpath(path, root)}:{number}: {folder} -> {line.strip()}')

pairs = sorted((a, b) for (a, b) in arrows if a < b and (b, a) in arrows)
print(f'{len(arrows)} folder-to-folder arrows, {len(pairs)} two-way pairs, '
      f'{len(against)} includes against the order')
if '--summary' not in sys.argv:
    for a, b in pairs:
        print(f'two-way: {a} <-> {b} ({arrows[(a, b)]}/{arrows[(b, a)]})')
    for line in against:
        print(line)
for d in unranked:
    print(f'src/{d}/ has no place in mirelto_layers')
for d in missing:
    print(f'mirelto_layers names {d}, which is not a folder of src/')
sys.exit(1 if against or unranked or missing or pairs else 0)
