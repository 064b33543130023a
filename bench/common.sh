# Shared by the benchmark scripts: finds vantrel-cli and makes a work folder.
# Sets $cli (from $1, else build/'s or another build folder's) and $work, which is
# removed on exit and made the current directory.

cli=${1:-}
if [[ -z $cli ]]; then
    # The default build first: build-sanitize and build-fuzz sort before it.
    for candidate in "$here"/../build/src/app/cli/vantrel-cli \
        "$here"/../build*/src/app/cli/vantrel-cli; do
        if [[ -x $candidate ]]; then
            cli=$candidate
            break
        fi
    done
fi
if [[ -z $cli || ! -x $cli ]]; then
    echo "vantrel-cli not found; pass its path" >&2
    exit 2
fi
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
