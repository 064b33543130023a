#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json into the folder it names.
#   scripts/build.sh [--preset NAME] [CMake options]    (default preset: default, build/)
# JOBS sets how many compile jobs run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
if [ "${1:-}" = --preset ]; then
    preset=$2
    shift 2
fi
cmake --preset "$preset" "$@"
cmake --build --preset "$preset" --parallel "${JOBS:-$(nproc)}"
