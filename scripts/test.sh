#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test. Extra arguments go
# to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
VANTREL_WERROR=ON bash scripts/build.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "${JOBS:-$(nproc)}"
