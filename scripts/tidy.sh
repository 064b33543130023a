#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every file the default build
# compiles (src/, tests/, bench/, tools/), in parallel; any finding fails.
#   scripts/tidy.sh [BUILD_DIR]     (default: build/, made by scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bash scripts/install-packages.sh clang-tidy
if [ ! -f "$build/compile_commands.json" ]; then
    echo "No $build/compile_commands.json: run scripts/test.sh first." >&2
    exit 1
fi
# GCC's warning flags that clang does not know are no finding.
set +o pipefail
run-clang-tidy -p "$build" -j "${JOBS:-$(nproc)}" -quiet \
    -extra-arg=-Wno-unknown-warning-option \
    "$(pwd)/(src|tests|bench|tools)/" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' > "$build/clang-tidy.log"
status=${PIPESTATUS[0]}
set -o pipefail
if [ "$status" -ne 0 ] || grep -q -E '(warning|error): ' "$build/clang-tidy.log"; then
    grep -E '(warning|error): ' "$build/clang-tidy.log" | sort -u >&2 || true
    echo "clang-tidy found the above (full output: $build/clang-tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: no findings"
