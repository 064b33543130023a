#!/usr/bin/env bash
# vantrel-cli killed at random moments, short of descriptors, and handed special files:
# a final name is absent or complete, a killed run's files in the making are removed by
# the next run, and nothing waits forever.
#
# Usage: interrupted_test.sh CLI
set -euo pipefail

cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../../support/checks.sh"
cd "$work"

head -c 1001 /dev/zero | tr '\0' E >vantrel.gba
mkdir roms
for i in $(seq 1 24); do
    head -c $((i * 24576 + 3)) /dev/urandom >"roms/Game $i.ngp"
done
"$cli" build -o big.gba roms/*.ngp >/dev/null
"$cli" extract big.gba -d ref >/dev/null

# A name stands for a complete file (of the run, or the one it replaces) or for none.
whole_or_absent() {
    local folder=$1 name
    [ -d "$folder" ] || return 0
    while IFS= read -r name; do
        case $name in
        .*.vantrel-tmp-*) ;;
        *) cmp -s "$folder/$name" "ref/$name" || { [ -n "${2:-}" ] && cmp -s "$folder/$name" "$2/$name"; } ||
            { echo "cut: $folder/$name"; return 1; } ;;
        esac
    done < <(ls -A "$folder")
}

# A kill at a moment within one run's length, chosen anew each round.
start=$(date +%s%N)
"$cli" extract big.gba -d timed >/dev/null
length=$((($(date +%s%N) - start) / 1000))
rm -rf timed
kill_at_random() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$(awk -v us="$length" -v r="$RANDOM" 'BEGIN { printf "%.6f", us * r / 32768 / 1e6 }')"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

mkdir old
# Every file but NGP.ini, which a forced extract merges with the one there.
for file in ref/*; do
    [ "$file" = ref/NGP.ini ] || printf 'old %s' "$file" >"old/${file#ref/}"
done
cut=0
cut_forced=0
for round in $(seq 1 20); do
    rm -rf out forced
    kill_at_random "$cli" extract big.gba -d out
    whole_or_absent out || cut=$((cut + 1))
    cp -r old forced
    kill_at_random "$cli" extract big.gba -d forced --force
    whole_or_absent forced old || cut_forced=$((cut_forced + 1))
done
check "an extract killed at any moment leaves no name with a cut file" test "$cut" -eq 0
check "nor does one with --force: each name is the old file or the new one" test "$cut_forced" -eq 0
"$cli" extract big.gba -d out --force >/dev/null
check "an extract after a killed one completes the folder" diff -r out ref

printf 'a good image' >good.gba
cp good.gba NGP.GBA
cut=0
for round in $(seq 1 10); do
    kill_at_random "$cli" build -o NGP.GBA roms/*.ngp
    cmp -s NGP.GBA good.gba || cmp -s NGP.GBA big.gba || cut=$((cut + 1))
done
check "a build killed at any moment leaves the earlier image or the whole new one" test "$cut" -eq 0

# What a run killed where files cannot be made without a name leaves: its writer is gone.
sh -c 'exit 0' &
gone=$!
wait "$gone"
touch ".NGP.GBA.vantrel-tmp-$gone-7" ".other.gba.vantrel-tmp-$gone-1" ".NGP.GBA.vantrel-tmp-$$-2"
"$cli" build -o NGP.GBA roms/*.ngp >/dev/null
check "the next build of the same output removes what a gone writer left" \
    test ! -e ".NGP.GBA.vantrel-tmp-$gone-7"
check "and leaves what belongs to another output or a running writer" \
    test -e ".other.gba.vantrel-tmp-$gone-1" -a -e ".NGP.GBA.vantrel-tmp-$$-2"
check "and no file of its own" test "$(ls -A | grep -c vantrel-tmp)" -eq 2
touch "out/.Game 3.ngp.vantrel-tmp-$gone-3" "out/.NGP.ini.vantrel-tmp-$gone-25" "out/.keep.vantrel-tmp-$$-1"
"$cli" extract big.gba -d out --force >/dev/null
check "the next extract into the folder removes what a gone writer left" \
    test "$(ls -A out | grep vantrel-tmp)" = ".keep.vantrel-tmp-$$-1"

# More ROMs than descriptors: files wait for their sync only as many at a time as fit.
mkdir many
for i in $(seq 1 300); do printf 'rom %04d' "$i" >"many/r$i.ngp"; done
"$cli" build -o many.gba many/*.ngp >/dev/null
set +e
(ulimit -n 64 && exec "$cli" extract many.gba -d many-out) >"$work/log.out" 2>"$work/log.err"
code=$?
set -e
check "an extract of 300 ROMs within 64 descriptors succeeds" test "$code" -eq 0
check "with every file" test "$(ls many-out | grep -c '\.ngp$')" -eq 300

# A pipe where a regular file is due: refused at once, with the reason.
mkfifo pipe.ngp pipe.raw pipe.gba pipe.ini
run_briefly() {
    set +e
    timeout 20 "$cli" "$@" >"$work/log.out" 2>"$work/log.err"
    code=$?
    set -e
}
run_briefly build -o p.gba pipe.ngp
check "a pipe as the only ROM does not hang" test "$code" -eq 1
check "and says it is no regular file" test "$(cat "$work/log.err")" = \
    "Left out ROM pipe.ngp (Not a regular file)."$'\n'"Not written: the one ROM of the list could not be read."
run_briefly build -o p.gba --splash pipe.raw "roms/Game 1.ngp"
check "a pipe as the splash screen does not hang" test "$code" -eq 0
check "and is left out as a splash that does not open" test "$(cat "$work/log.err")" = "Can't open splash file."
run_briefly build -o p.gba --emulator pipe.gba "roms/Game 1.ngp"
check "a pipe as the emulator image does not hang" test "$code" -eq 1
check "and is one that does not open, said where and why" test "$(cat "$work/log.err")" = \
    "Can't open pipe.gba"$'\n'"in $(pwd -P) (Not a regular file)"
run_briefly build -o p.gba --ini pipe.ini "roms/Game 1.ngp"
check "a pipe as the settings file does not hang" test "$code" -ne 124
check "and is named with the reason" grep -qF "(Not a regular file)" "$work/log.err"
run_briefly extract pipe.gba -d p
check "a pipe as the image to extract does not hang" test "$code" -ne 124

finish_checks
