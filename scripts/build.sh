#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default: build). Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
generator=()
if command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
fi
cmake -S . -B "$build_dir" "${generator[@]}" \
    -DVANTREL_WERROR="${VANTREL_WERROR:-OFF}" \
    -DVANTREL_SANITIZE="${VANTREL_SANITIZE:-OFF}" "$@"
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}"
