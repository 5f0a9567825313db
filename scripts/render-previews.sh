#!/usr/bin/env bash
# Regenerates the design previews in docs/previews/ from a build of quillet-dictate.
# Usage: scripts/render-previews.sh [build folder]   (default: build/ci, built first if needed)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/ci}"
if [ ! -x "$build/quillet-dictate/quillet-dictate" ]; then
  cmake --preset ci -S "$root" >/dev/null
  cmake --build "$build" --target quillet-dictate
fi

rm -f "$root"/docs/previews/*.png
"$build/quillet-dictate/quillet-dictate" --render-previews "$root/docs/previews"
