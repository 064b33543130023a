#!/usr/bin/env bash
# Sets up, builds and starts Vantrel Builder in the current directory, where it
# keeps its settings file NGP.ini. Only the program itself is built, not the tests
# and benchmarks (scripts/test.sh builds those). Arguments go to the program.
set -euo pipefail
here=$(pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

bash "$source_dir/scripts/setup.sh"
cd "$source_dir"
cmake --preset default -DCMAKE_BUILD_TYPE=Release
cmake --build --preset default --parallel "${JOBS:-$(nproc)}" --target vantrel-builder
cd "$here"
exec "$source_dir/build/src/app/qt/vantrel-builder" "$@"
