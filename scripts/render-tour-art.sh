#!/usr/bin/env bash
# Renders the tour pictures from their sources in src/guide/art/ into the
# dark and light picture folders at 2× (300 × 220 pixels). Needs rsvg-convert
# (Debian package librsvg2-bin, installed by scripts/bootstrap.sh). Run it
# after changing a source and commit the pictures.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
art="$root/src/guide/art"
images="$root/src/ui/resources/images/Empty"

if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "render-tour-art: rsvg-convert is missing; run scripts/bootstrap.sh" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for palette in dark light; do
  mkdir -p "$images/$palette"
  css="$(tr -d '\n' < "$art/palette-$palette.css")"
  for source in "$art"/*.svg; do
    name="$(basename "$source" .svg)"
    # The palette goes where the source's style sheet marker stands.
    awk -v css="$css" '{ gsub(/\/\*palette\*\//, css); print }' "$source" > "$work/$name.svg"
    rsvg-convert --width 300 --height 220 --format png --output "$images/$palette/$name.png" "$work/$name.svg"
  done
done
echo "render-tour-art: $(ls "$art"/*.svg | wc -l) pictures in $images/{dark,light}"
