#!/usr/bin/env bash
# Copies the symbol icons named in src/ui/Symbols.cpp from the installed Breeze
# icon set (Debian package breeze-icon-theme) into src/ui/resources/icons/,
# where they are compiled in. Run it after changing the symbol table and
# commit the result. Breeze icons are LGPL-3.0-or-later (see
# /usr/share/doc/breeze-icon-theme/copyright); src/ui/ICONS.md says so too.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
theme=/usr/share/icons/breeze
target="$root/src/ui/resources/icons"

if [ ! -d "$theme" ]; then
  echo "update-icons: $theme is missing; install breeze-icon-theme (scripts/bootstrap.sh)" >&2
  exit 1
fi

mkdir -p "$target"
rm -f "$target"/*.svg
grep -oE '"[a-z]+/(16|symbolic)/[A-Za-z0-9_.+-]+"' "$root/src/ui/Symbols.cpp" | tr -d '"' | sort -u |
while read -r source; do
  cp -L "$theme/$source.svg" "$target/$(basename "$source").svg"
done
echo "update-icons: $(ls "$target" | wc -l) icons in $target"
