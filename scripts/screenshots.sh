#!/usr/bin/env bash
# Renders the builder's window, collapsed and expanded, into docs/ under Qt's
# offscreen platform, so no screen is needed; and the expanded window once more at
# scale factor 1.5, where frames fall between pixels.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (a tree configured with -DVANTREL_BUILD_GUI=ON)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake --build "$build" --target vantrel-screenshots
mkdir -p "$root/docs"
tool="$build/tools/vantrel-screenshots"
QT_QPA_PLATFORM=offscreen "$tool" \
    "$root/docs/window-collapsed.png" "$root/docs/window-expanded.png"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1.5 "$tool" \
    "$scratch/collapsed.png" "$root/docs/window-expanded-scale-1.5.png"
echo "wrote docs/window-collapsed.png, docs/window-expanded.png and docs/window-expanded-scale-1.5.png"
