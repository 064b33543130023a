#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test of a preset.
#   scripts/test.sh [--preset NAME] [CMake options]     (default preset: default, build/)
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
if [ "${1:-}" = --preset ]; then
    preset=$2
    shift 2
fi
bash scripts/setup.sh
bash scripts/build.sh --preset "$preset" -DVANTREL_WERROR=ON "$@"
ctest --preset "$preset" --parallel "${JOBS:-$(nproc)}"
