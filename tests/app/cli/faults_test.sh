#!/usr/bin/env bash
# vantrel-cli through a real file system that fails the way disks and busy systems do
# (support/FaultFs.cpp): a ROM that cannot be read while the image is written, one that is
# gone by then, an emulator image that reads shorter than it measures, the folder's sync
# once the image is in place (made and failing), and an image that cannot be read.
#
# Usage: faults_test.sh FAULTFS CLI. Exit status 77 (skipped) where FUSE cannot be used.
set -euo pipefail

faultfs=$1
cli=$2

source "$(dirname "$0")/../../support/faultfs-setup.sh"

source "$(dirname "$0")/../../support/checks.sh"
sound() { "$cli" inspect "$@" >/dev/null; }

head -c 1001 /dev/zero | tr '\0' E >"$data/vantrel.gba"
head -c 1001 /dev/zero | tr '\0' L >"$data/long.gba"
for name in a bad gone; do
    head -c 300000 /dev/urandom >"$data/$name.ngp"
done
mkdir "$data/nosync"
# A 64 x 64 BMP of 24 bits, for a picture that cannot be read to its end.
{
    printf 'BM\x36\x30\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x40\0\0\0\x40\0\0\0\x01\0\x18\0'
    head -c 24 /dev/zero
    head -c 12288 /dev/urandom
} >"$data/picture.bmp"
"$cli" build -o "$data/failing.gba" --emulator "$data/vantrel.gba" "$data/a.ngp" >/dev/null
mkdir "$work/cafe"
head -c 3000 /dev/urandom >"$work/cafe/Caf"$'\xc3\xa9'".ngp"
head -c 3000 /dev/urandom >"$work/cafe/CAF"$'\xc3\x89'".ngp"
"$cli" build -o "$data/cafe.gba" --emulator "$data/vantrel.gba" "$work/cafe/"*.ngp >/dev/null
cat >"$work/rules" <<'RULES'
fail-read /bad.ngp 200000 2
fail-read /picture.bmp 4000 1
fail-read /failing.gba 100000 1
fold-case /folded
open-once /gone.ngp
size /long.gba 2000
fail-fsyncdir /nosync
fail-read /unreadable.gba 0 1
RULES

mount_faultfs "$faultfs"

temporaries() { find "$data" -name '*.tmp-*' | wc -l; }

# A file gone between the listing and the build is left out and named.
set +e
out=$("$cli" build -o "$mnt/NGP.GBA" "$mnt/a.ngp" "$mnt/gone.ngp" 2>"$work/err")
code=$?
set -e
err=$(cat "$work/err")
check "a build that leaves files out succeeds" test "$code" -eq 0
check "a ROM gone at build time is left out, named" \
    contains "$err" "Left out $mnt/gone.ngp (No such file or directory)."
check "the image holds the one ROM left" contains "$out" "Wrote $mnt/NGP.GBA: 1 entry,"
check "inspect finds the image sound" sound "$mnt/NGP.GBA" --emulator "$data/vantrel.gba"
check "the folder is synced after the image is renamed into place" \
    awk '/^rename .*\.vantrel-tmp-.* \/NGP\.GBA$/ { renamed = 1 } renamed && /^fsyncdir \/$/ { ok = 1 }
         END { exit !ok }' "$work/log"
earlier=$(cksum <"$data/NGP.GBA")

# A read error while the image is written fails the build and changes nothing.
set +e
"$cli" build -o "$mnt/NGP.GBA" "$mnt/a.ngp" "$mnt/bad.ngp" >"$work/out" 2>"$work/err"
code=$?
set -e
check "a read error while writing fails the build" test "$code" -eq 1
check "the message names the file and the reason" \
    test "$(cat "$work/err")" = "Can't read $mnt/bad.ngp."$'\n'"(Input/output error)"
check "nothing is reported as written" test ! -s "$work/out"
check "the earlier image is kept" test "$(cksum <"$data/NGP.GBA")" = "$earlier"
check "no temporary file is left" test "$(temporaries)" -eq 0

# An emulator image that reads shorter than it measures would shift every entry.
set +e
"$cli" build -o "$mnt/other.gba" --emulator "$mnt/long.gba" "$mnt/a.ngp" 2>"$work/err"
code=$?
set -e
check "an emulator image that changed length fails the build" test "$code" -eq 1
check "its message says so" contains "$(cat "$work/err")" \
    "Can't read $mnt/long.gba."$'\n'"(its length changed while it was copied)"
check "no image is left" test ! -e "$data/other.gba"
check "no temporary file is left" test "$(temporaries)" -eq 0

# The image is in place when only the folder's sync fails, but may not survive a crash.
set +e
out=$("$cli" build -o "$mnt/nosync/NGP.GBA" --emulator "$mnt/vantrel.gba" "$mnt/a.ngp" \
    2>"$work/err")
code=$?
set -e
check "a build whose folder cannot be synced still succeeds" test "$code" -eq 0
check "and says the image is in place but may not survive a crash" \
    test "$(cat "$work/err")" = "$mnt/nosync/NGP.GBA is written and in place, but its folder \
could not be synced, so it may not survive a crash."$'\n'"(Input/output error)"
check "the image is there" contains "$out" "Wrote $mnt/nosync/NGP.GBA: 1 entry,"
check "and sound" sound "$data/nosync/NGP.GBA" --emulator "$data/vantrel.gba"

# A read error is no damage in the image.
cp "$data/NGP.GBA" "$data/unreadable.gba"
set +e
"$cli" inspect "$mnt/unreadable.gba" >"$work/out" 2>"$work/err"
code=$?
set -e
check "inspect fails on an image it cannot read" test "$code" -eq 1
check "and says it is a read error, with the reason" \
    test "$(cat "$work/err")" = "Can't read $mnt/unreadable.gba."$'\n'"(Input/output error)"

# extract: a read error on the image is one, not damage; the files are synced before NGP.ini.
set +e
"$cli" extract "$mnt/failing.gba" -d "$work/failed" >"$work/out" 2>"$work/err"
code=$?
set -e
check "extract of an image that fails to read fails" test "$code" -eq 1
check "saying it is a read error, with the reason" \
    test "$(cat "$work/err")" = "Can't read $mnt/failing.gba."$'\n'"(Input/output error)"
check "nothing is reported as extracted" test ! -s "$work/out"
check "no folder is made" test ! -e "$work/failed"

"$cli" extract "$data/failing.gba" -d "$mnt/ex" >/dev/null
check "extract syncs every file, then the folder, then writes NGP.ini and syncs again" \
    awk '/^fsync \/ex\// { if ($2 ~ /^\/ex\/\.NGP\.ini\.vantrel-tmp-/) ini = NR; else last = NR }
         /^fsyncdir \/ex$/ { if (!ini) before = NR; else after = NR }
         END { exit !(last && before > last && ini > before && after > ini) }' "$work/log"

# Two titles that a folder ignoring case by Unicode rules takes for one name.
"$cli" extract "$data/cafe.gba" -d "$mnt/folded" >/dev/null
check "a name the folder finds taken by this run gets the next suffix" \
    test "$(ls "$data/folded" | grep -c '\.ngp$')" -eq 2
check "NGP.ini lists the names made" \
    grep -qE "^1=./(Caf|CAF)("$'\xc3\xa9'"|"$'\xc3\x89'") \\(2\\)\\.ngp$" "$data/folded/NGP.ini"
(cd "$data/folded" && "$cli" build --ini NGP.ini -o again.gba >/dev/null)
check "and the folder builds the same image again" cmp -s "$data/folded/again.gba" "$data/cafe.gba"

# Killed where files cannot be made without a name: what is left has a name that says so,
# and the next extract into the folder removes it.
for i in $(seq 1 12); do head -c 400000 /dev/urandom >"$work/cafe/r$i.ngp"; done
"$cli" build -o "$data/many.gba" --emulator "$data/vantrel.gba" "$work/cafe/"r*.ngp >/dev/null
"$cli" extract "$data/many.gba" -d "$work/many" >/dev/null
cut=0
for round in $(seq 1 8); do
    "$cli" extract "$data/many.gba" -d "$mnt/killed" --force >/dev/null 2>&1 &
    pid=$!
    sleep "0.0$((RANDOM % 40))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for file in "$data/killed/"*; do
        [ -e "$file" ] || continue
        cmp -s "$file" "$work/many/${file##*/}" || cut=$((cut + 1))
    done
done
check "a killed extract on such a file system leaves no cut file under a real name" test "$cut" -eq 0
"$cli" extract "$data/many.gba" -d "$mnt/killed" --force >/dev/null
check "and the next one leaves no file in the making" \
    test "$(ls -A "$data/killed" | grep -c vantrel-tmp)" -eq 0
check "and completes the folder" diff -r "$data/killed" "$work/many"

# A picture that fails to read is a read error, not a picture that does not decode.
set +e
"$cli" splash "$mnt/picture.bmp" -o "$work/splash.raw" >"$work/out" 2>"$work/err"
code=$?
set -e
check "a splash picture that fails to read fails" test "$code" -eq 1
check "its message is a read error with the reason" \
    test "$(cat "$work/err")" = "Can't read $mnt/picture.bmp."$'\n'"(Input/output error)"
check "no splash screen is written" test ! -e "$work/splash.raw"

finish_checks
