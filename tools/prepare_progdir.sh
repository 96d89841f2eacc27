#!/usr/bin/env bash
# Prepares the program directory beside the executable: the default configuration
# and the demo depot. Files that exist are never overwritten: they are the user's.
set -euo pipefail
dir="$1"
src="$(cd "$(dirname "$0")/.." && pwd)/data"
mkdir -p "$dir"
for f in "$src"/*; do
  [ -e "$f" ] || continue
  name="$(basename "$f")"
  [ -e "$dir/$name" ] || cp "$f" "$dir/$name"
done
# The demo depot, only where the user has no depot yet.
if [ -x "$dir/mardun_demo" ]; then
  "$dir/mardun_demo" "$dir"
fi
