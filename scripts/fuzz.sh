#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (the fuzz preset, into build-fuzz)
# and runs each for FUZZ_SECONDS (default 45), starting from the seeds in
# fuzz/corpus/<target>. Fails on any crash, sanitizer report, leak or timeout; the input
# that caused it is kept in <build dir>/artifacts/<target>/.
#
#   bash scripts/fuzz.sh                              every target, as CI runs them
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh title_fuzz one target for an hour
set -euo pipefail
cd "$(dirname "$0")/.."

# Every target has a seed corpus of its own, so the corpora name the targets.
all_targets=()
for folder in fuzz/corpus/*/; do
    all_targets+=("$(basename "$folder")")
done
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=("${all_targets[@]}")
fi
seconds=${FUZZ_SECONDS:-45}
build_dir=build-fuzz  # the fuzz preset's folder

bash scripts/setup.sh clang libclang-rt-dev
bash scripts/fuzz-decoders.sh "$build_dir/decoders"
cmake --preset fuzz
cmake --build --preset fuzz --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"

for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    artifacts="$build_dir/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    log="$build_dir/$target.log"
    echo "Fuzzing $target for $seconds s (progress in $log)"
    # New inputs go to the first folder; the checked-in seeds are only read.
    if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "fuzz/corpus/$target" \
        >"$log" 2>&1; then
        tail -n 80 "$log"
        echo "$target failed; the input is in $artifacts/"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
done
