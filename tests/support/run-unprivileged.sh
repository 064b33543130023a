#!/usr/bin/env bash
# Runs a test program as an unprivileged user, since root ignores permission bits and a
# test of them means nothing as root. Run by someone else, it runs the program as it is.
# Exit status 77 (skipped) when there is no way to drop root here.
set -euo pipefail

program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
    echo "skipped: running as root without setpriv (util-linux) or a user 'nobody'"
    exit 77
fi
uid=$(id -u nobody)
gid=$(id -g nobody)

# The build folder may lie where that user cannot go (under /root, say), so the program
# runs from a folder of its own. Test programs link our libraries statically.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/$(basename "$program")"
cp "$program" "$copy"
chmod 755 "$work" "$copy"
chown -R "$uid:$gid" "$work"
cd "$work"
TMPDIR="$work" setpriv --reuid="$uid" --regid="$gid" --clear-groups "$copy" "$@"
