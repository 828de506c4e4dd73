#!/usr/bin/env bash
# Sets up this machine, builds MirelTo (release) and launches it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRELTO_TESTS=OFF >/dev/null
cmake --build build/release --target mirelto
exec build/release/src/mirelto "$@"
