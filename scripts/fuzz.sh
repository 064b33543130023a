#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (into FUZZ_BUILD_DIR, default
# build-fuzz) and runs each for FUZZ_SECONDS (default 45), starting from the seeds in
# fuzz/corpus/<target>. Fails on any crash, sanitizer report, leak or timeout; the input
# that caused it is kept in <build dir>/artifacts/<target>/.
#
#   bash scripts/fuzz.sh                              every target, as CI runs them
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh title_fuzz one target for an hour
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(profile_file_fuzz image_reader_fuzz title_fuzz sort_order_fuzz windows_path_fuzz
    extraction_names_fuzz extraction_plan_fuzz archive_fuzz)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=("${all_targets[@]}")
fi
seconds=${FUZZ_SECONDS:-45}
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/setup.sh clang libclang-rt-dev
generator=()
if command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S . -B "$build_dir" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BUILD_FUZZ=ON \
    -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF -DVANTREL_BUILD_GUI=OFF
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"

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
