#!/usr/bin/env bash
# The images of a split build through a file system whose rename onto the third image
# fails once (support/FaultFs.cpp): the three are one build, so the first two images stay
# the earlier build's, and the earlier images kept aside for that are gone afterwards.
#
# Usage: parts_faults_test.sh FAULTFS CLI. Exit status 77 (skipped) where FUSE cannot be used.
set -euo pipefail

faultfs=$1
cli=$2

source "$(dirname "$0")/../../support/faultfs-setup.sh"
source "$(dirname "$0")/../../support/checks.sh"

head -c 1001 /dev/zero | tr '\0' E >"$data/vantrel.gba"
for name in a b c d e f; do
    head -c 3000 /dev/urandom >"$work/$name.ngp"
done
split() { "$cli" build --split --split-size 5000 --emulator "$data/vantrel.gba" -o "$@"; }
sums() { cksum "$data"/S-[123].GBA; }
litter() { find "$data" -name '*.vantrel-tmp-*' | wc -l; }

split "$data/S.GBA" "$work/a.ngp" "$work/b.ngp" "$work/c.ngp" >/dev/null
earlier=$(sums)
cat >"$work/rules" <<'RULES'
fail-rename /S-3.GBA 1
RULES
mount_faultfs "$faultfs"

set +e
split "$mnt/S.GBA" "$work/d.ngp" "$work/e.ngp" "$work/f.ngp" >"$work/out" 2>"$work/err"
code=$?
set -e
check "a split whose third image cannot be renamed into place fails" test "$code" -eq 1
check "naming that image and the reason" \
    test "$(cat "$work/err")" = "Can't write to $mnt/S-3.GBA."$'\n'"(Permission denied)"
check "no image is reported as written" test ! -s "$work/out"
check "every image is still the earlier build's" test "$(sums)" = "$earlier"
check "nothing is left beside them" test "$(litter)" -eq 0

split "$mnt/S.GBA" "$work/d.ngp" "$work/e.ngp" "$work/f.ngp" >"$work/out"
check "the next split writes all three" test "$(wc -l <"$work/out")" -eq 3
for part in 1 2 3; do
    check "image $part is the new build's" \
        "$cli" inspect "$data/S-$part.GBA" --emulator "$data/vantrel.gba" >/dev/null
done
check "and none is the earlier build's" test -z "$(comm -12 <(sums | sort) <(sort <<<"$earlier"))"
check "the earlier images kept aside are gone" test "$(litter)" -eq 0

finish_checks
