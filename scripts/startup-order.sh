#!/usr/bin/env bash
# Records which of the program's functions run while it starts (fresh
# profile, tour done, no app connected, under Xvfb) and writes them to
# src/startup-order.txt, the list the release link places together at the
# front of the code. Scattered across the program, the few hundred
# kilobytes that start runs would page in most of its code.
#
# Run it after changes to what the window does at start; a stale list only
# costs memory, never correctness.
#   scripts/startup-order.sh [BINARY] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/src/mirelto}
seconds=${2:-90}
bin=$(readlink -f "$bin")
out=src/startup-order.txt

work=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home/.config/MirelTo" && mkdir -m 700 "$work/run"
printf '{"guide.tourDone": true}\n' > "$work/home/.config/MirelTo/defaults.json"

for n in $(seq 90 130); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

# Under valgrind the start takes tens of seconds; names stay mangled, as
# the linker wants them.
env HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
  QT_QPA_PLATFORM=xcb DISPLAY="$display" \
  valgrind --tool=callgrind --demangle=no --dump-instr=no \
  --callgrind-out-file="$work/callgrind.%p" "$bin" >"$work/app.log" 2>&1 &
app=$!
sleep "$seconds"
callgrind_control --dump "$app" >/dev/null 2>&1
sleep 2
kill -9 "$app"
wait "$app" 2>/dev/null || true

{
  echo "# The program's functions that run while it starts, written by"
  echo "# scripts/startup-order.sh: the release link places them together."
  callgrind_annotate --threshold=100 --show-percs=no "$work"/callgrind.$app.* 2>/dev/null |
    awk -v obj="[$bin]" '$NF == obj { sub(/^[^:]*:/, "", $2); sub(/\x27[0-9]+$/, "", $2)
                           if ($2 ~ /^[_A-Za-z][_A-Za-z0-9.$]*$/) print $2 }' | sort -u
} > "$out"
echo "$(grep -vc '^#' "$out") functions in $out"
