#!/usr/bin/env bash
# vantrel-cli as a user whom permission bits bind (root ignores them): run as root, it
# runs the program as nobody through setpriv, in a folder that user may write.
# A write-protected image is refused and left as it was; an unreadable ROM is left out.
#
# Usage: unprivileged_test.sh CLI. Exit status 77 (skipped) when root cannot drop to nobody.
set -euo pipefail

cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# The build folder may lie where nobody cannot go; the program links our code statically.
cp "$cli" "$work/vantrel-cli"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if ! command -v setpriv >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
        echo "skipped: running as root without setpriv (util-linux) or a user 'nobody'"
        exit 77
    fi
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
fi
run() { (cd "$work/files" && "${as_user[@]}" "$work/vantrel-cli" "$@"); }

mkdir "$work/files"
cd "$work/files"
head -c 1001 /dev/zero | tr '\0' E >vantrel.gba
head -c 3000 /dev/urandom >a.ngp
head -c 3000 /dev/urandom >secret.ngp
printf 'an earlier image' >NGP.GBA
chmod 444 NGP.GBA a.ngp
chmod 000 secret.ngp
mkdir readonly
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$work/files"
fi
chmod 555 readonly

source "$(dirname "$0")/../../support/checks.sh"

set +e
run build -o NGP.GBA a.ngp >"$work/out" 2>"$work/err"
code=$?
set -e
check "a write-protected image is refused" test "$code" -eq 1
check "with the message for an output that can't be written" \
    test "$(cat "$work/err")" = "Can't write to NGP.GBA."$'\n'"(Permission denied)"
check "and is left as it was" test "$(cat NGP.GBA)" = "an earlier image"
check "with its mode" test "$(stat -c %a NGP.GBA)" = 444
check "and nothing beside it" test "$(ls | wc -l)" -eq 5

set +e
run build -o readonly/NGP.GBA --emulator vantrel.gba a.ngp >"$work/out" 2>"$work/err"
set -e
check "a folder that can't be written to is named with the reason" \
    test "$(cat "$work/err")" = "Can't write to readonly/NGP.GBA."$'\n'"(Permission denied)"

set +e
run build -o new.gba a.ngp secret.ngp >"$work/out" 2>"$work/err"
code=$?
set -e
check "a build from read-only and unreadable ROMs succeeds" test "$code" -eq 0
check "the unreadable ROM is left out, named with the reason" \
    grep -qxF "Left out ROM secret.ngp (Permission denied)." "$work/err"
check "the image holds the readable one" grep -qF "Wrote new.gba: 1 entry," "$work/out"

set +e
run build -o NGP.GBA --emulator vantrel.gba secret.ngp >"$work/out" 2>"$work/err"
code=$?
set -e
check "a build whose only ROM can't be read fails" test "$code" -eq 1
check "saying why, and that nothing was written" test "$(cat "$work/err")" = \
    "Left out ROM secret.ngp (Permission denied)."$'\n'"Not written: the one ROM of the list could not be read."
check "and the earlier image stays" test "$(cat NGP.GBA)" = "an earlier image"

# extract into a folder the user may not write, and with a file size limit that stops it
# midway, as a full disk would.
run build -o img.gba a.ngp >/dev/null
mkdir locked
chmod 555 locked
if [ "$(id -u)" -eq 0 ]; then
    chown nobody locked
fi
set +e
run extract img.gba -d locked >"$work/out" 2>"$work/err"
code=$?
set -e
check "extract into a folder the user may not write fails" test "$code" -eq 1
check "with the reason" grep -qF "(Permission denied)" "$work/err"
check "and no success line" test ! -s "$work/out"
check "and nothing in the folder" test -z "$(ls -A locked)"

set +e
(ulimit -f 2 && run extract img.gba -d full) >"$work/out" 2>"$work/err"
code=$?
set -e
check "extract that runs out of room fails" test "$code" -eq 1
check "naming the reason" grep -qF "(File too large)" "$work/err"
check "saying what it wrote and what not" \
    grep -qF "Not extracted: img.gba into full: wrote 1 file (vantrel.gba), not 2 files (" "$work/err"
check "with no success line" test ! -s "$work/out"
check "no NGP.ini naming files that are not there" test ! -e full/NGP.ini
check "no partial file" test "$(ls -A full)" = vantrel.gba

# A disk that is really full: a small memory file system, where root may mount one.
mkdir "$work/small"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=64k,mode=0777 none "$work/small" 2>/dev/null; then
    trap 'umount "$work/small" 2>/dev/null; rm -rf "$work"' EXIT
    head -c 200000 /dev/urandom >big.ngp
    chown nobody big.ngp
    run build -o big.gba big.ngp >/dev/null
    set +e
    run extract big.gba -d "$work/small/out" >"$work/out" 2>"$work/err"
    code=$?
    set -e
    check "extract onto a full disk fails" test "$code" -eq 1
    check "naming the reason" grep -qF "(No space left on device)" "$work/err"
    check "no NGP.ini on the full disk" test ! -e "$work/small/out/NGP.ini"
    check "and no partial file" test "$(ls -A "$work/small/out")" = vantrel.gba
else
    echo "skipped: no small file system can be mounted here for a full disk"
fi

finish_checks
