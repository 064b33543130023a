#!/usr/bin/env bash
# Sets up, builds and starts Vantrel Builder in the current directory, where it
# keeps its settings file NGP.ini.
set -euo pipefail
here=$(pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)

bash "$source_dir/scripts/setup.sh"
bash "$source_dir/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release
cd "$here"
exec "$source_dir/build/src/app/qt/vantrel-builder"
