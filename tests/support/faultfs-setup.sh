# Sourced by the tests that run vantrel-cli through FaultFs (support/FaultFs.cpp): skips
# (exit 77) where FUSE cannot be used, and makes the folders it mirrors and mounts on:
# $work/data, mounted on $work/mnt; a test that mounts sets $pid to the file system's, and
# everything is unmounted and removed at the exit.
skip() {
    echo "skipped: $*"
    exit 77
}
if ! { exec 3<>/dev/fuse; } 2>/dev/null; then
    skip "/dev/fuse cannot be opened here"
fi
exec 3>&-
if [ "$(id -u)" -ne 0 ] && ! command -v fusermount3 >/dev/null 2>&1; then
    skip "fusermount3 (package fuse3) is needed to mount as a user"
fi

work=$(mktemp -d)
data=$work/data
mnt=$work/mnt
mkdir "$data" "$mnt"
pid=
cleanup() {
    if [ -n "$pid" ]; then
        fusermount3 -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Mounts the FaultFs program $1 on $mnt with the rules in $work/rules, logging to
# $work/log; waits up to 10 s for the mount, and skips where FUSE cannot mount.
mount_faultfs() {
    "$1" "$data" "$mnt" "$work/rules" "$work/log" 2>"$work/faultfs.err" &
    pid=$!
    for _ in $(seq 100); do
        if grep -qs " $mnt fuse" /proc/self/mounts; then
            break
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            pid=
            if grep -qiE "permission denied|not permitted|device not found" "$work/faultfs.err"; then
                skip "FUSE cannot mount here: $(cat "$work/faultfs.err")"
            fi
            echo "FAILED: the test file system did not start: $(cat "$work/faultfs.err")"
            exit 1
        fi
        sleep 0.1
    done
    grep -qs " $mnt fuse" /proc/self/mounts || { echo "FAILED: no mount after 10 s"; exit 1; }
}
