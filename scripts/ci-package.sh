#!/usr/bin/env bash
# CI: makes the Debian package (reusing the build folder given, default build), installs it, runs the
# installed vantrel-cli and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package-deb.sh "${1:-build}" | tail -n 1)
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
remove() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq -o DPkg::Lock::Timeout=600 \
        vantrel-builder >/dev/null
}
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "./$deb" >/dev/null
trap remove EXIT
version=$(/usr/bin/vantrel-cli --version)
expected=$(sed -n 's/^project(VantrelBuilder VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$version" != "$expected" ]; then
    echo "installed vantrel-cli says '$version', expected '$expected'" >&2
    exit 1
fi
test -x /usr/bin/vantrel-builder
echo "Installed $deb, ran /usr/bin/vantrel-cli --version ($version), removing it"
