# Sourced by the shell tests: named checks that count failures, and a summary at the end.
failures=0

# check WHAT COMMAND...: runs COMMAND and reports WHAT as ok or FAILED.
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

# contains TEXT PART: true when TEXT holds PART.
contains() { grep -qF -- "$2" <<<"$1"; }

# Exits 1 when any check failed.
finish_checks() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
}
