#!/usr/bin/env bash
# Renders the builder's window, collapsed and expanded, into docs/ under Qt's
# offscreen platform, so no screen is needed.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (a tree configured with -DVANTREL_BUILD_GUI=ON)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake --build "$build" --target vantrel-screenshots
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen "$build/src/app/qt/vantrel-screenshots" \
    "$root/docs/window-collapsed.png" "$root/docs/window-expanded.png"
echo "wrote docs/window-collapsed.png and docs/window-expanded.png"
