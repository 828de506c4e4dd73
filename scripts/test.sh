#!/usr/bin/env bash
# Sets up this machine, builds MirelTo with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Shared folder libraries keep the sanitized test binaries small on disk.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRELTO_SANITIZE=ON -DMIRELTO_LIBRARY_TYPE=SHARED >/dev/null
cmake --build build/sanitize
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
cd build/sanitize
exec ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
