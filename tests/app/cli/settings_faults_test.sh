#!/usr/bin/env bash
# vantrel-cli build --ini through a file system that fails the way disks and busy systems
# do (support/FaultFs.cpp): a settings file that cannot be read, and one that is gone once
# it has been opened, as when another program replaces it while the build reads it.
#
# Usage: settings_faults_test.sh FAULTFS CLI. Exit status 77 (skipped) where FUSE cannot be used.
set -euo pipefail

faultfs=$1
cli=$2

source "$(dirname "$0")/../../support/faultfs-setup.sh"

source "$(dirname "$0")/../../support/checks.sh"

head -c 1001 /dev/zero | tr '\0' E >"$data/vantrel.gba"
head -c 3000 /dev/urandom >"$data/a.ngp"
head -c 76800 /dev/zero >"$data/s.raw"
# The CRC of the ROM from offset 16, as the games section keys it: gzip's trailer holds it.
crc=$(tail -c +17 "$data/a.ngp" | gzip -c | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ' |
    tr a-f A-F)
for name in bad once; do
    printf '[config]\nsplashfile=./s.raw\n[romlist]\ncount=1\n0=./a.ngp\n[games]\n' \
        >"$data/$name.ini"
    printf '%s=0,0,"Title from %s"\n' "$crc" "$name" >>"$data/$name.ini"
done
cat >"$work/rules" <<'RULES'
fail-read /bad.ini 0 1
open-once /once.ini
RULES

mount_faultfs "$faultfs"

# A settings file that exists but does not read is an error, not an empty list.
set +e
"$cli" build --ini "$mnt/bad.ini" -o "$work/bad.gba" --emulator "$data/vantrel.gba" \
    >"$work/out" 2>"$work/err"
code=$?
set -e
check "a settings file that does not read fails the build" test "$code" -eq 1
check "the message names the file and the reason" \
    test "$(cat "$work/err")" = "Can't read $mnt/bad.ini."$'\n'"(Input/output error)"
check "nothing is reported as written" test ! -s "$work/out"
check "no image is written" test ! -e "$work/bad.gba"

# The options, the games and the list all come from one reading: the file is gone after it.
set +e
"$cli" build --ini "$mnt/once.ini" -o "$work/once.gba" --emulator "$data/vantrel.gba" \
    >"$work/out" 2>"$work/err"
code=$?
set -e
check "a settings file gone after its reading still builds" test "$code" -eq 0
check "its list was read" contains "$(cat "$work/out")" "1 entry,"
shown=$("$cli" inspect "$work/once.gba" --emulator "$data/vantrel.gba")
check "and its games" contains "$shown" '"Title from once"'
check "and its options" contains "$shown" "splash screen: offset"

finish_checks
