#!/usr/bin/env bash
# Fails, naming the files, when a text file of src/, tests/, bench/, fuzz/ or tools/ has
# more than 800 lines, or when two headers of src/ share a file name (however spelled:
# Windows names ignore case), so that an include means one header.
#   scripts/check-sizes.sh
set -euo pipefail
cd "$(dirname "$0")/.."

max_lines=800
status=0

# The files of the checkout and new ones not yet added; the fuzz corpora and test
# fixtures hold pictures and archives, which are no text and are passed over.
files() {
    git ls-files -z --cached --others --exclude-standard -- "$@"
}

while IFS= read -r -d '' file; do
    lines=$(wc -l <"$file")
    if [ "$lines" -gt "$max_lines" ]; then
        echo "$file: $lines lines, more than $max_lines" >&2
        status=1
    fi
done < <(files src tests bench fuzz tools | xargs -0 -r grep -IlsZ '' --)

headers=$(files 'src/*.h' | tr '\0' '\n' | sort -u)
while IFS= read -r name; do
    [ -n "$name" ] || continue
    echo "headers of one name: $(grep -i "/$name\$" <<<"$headers" | tr '\n' ' ')" >&2
    status=1
done < <(tr '\n' '\0' <<<"$headers" | xargs -0 -r basename -a | tr '[:upper:]' '[:lower:]' |
         sort | uniq -d)

if [ "$status" -eq 0 ]; then
    echo "Sizes: no file over $max_lines lines, no two headers of one name"
fi
exit "$status"
