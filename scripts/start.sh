#!/usr/bin/env bash
# Sets up, builds and starts Vantrel Builder in the current directory, where it
# keeps its settings file NGP.ini.
set -euo pipefail
here=$(pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build}

bash "$source_dir/scripts/setup.sh"
BUILD_DIR=$build_dir bash "$source_dir/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
cd "$here"
exec "$build_dir/src/app/qt/vantrel-builder"
