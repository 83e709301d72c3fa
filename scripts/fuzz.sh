#!/usr/bin/env bash
# Builds the fuzzers with clang (address and undefined-behaviour sanitizers) and runs each for a
# bounded time, two at a time, starting from the seeds in fuzz/corpus/. A finding fails the run:
# its input is kept under <build>/findings/ and printed as base64, so a CI log alone can
# reproduce it (base64 -d > input; <build>/fuzz_<name> input).
#
#   scripts/fuzz.sh [seconds per fuzzer]      (FUZZ_BUILD: build folder, default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" -j2

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

run_one() {
    local name=$1 corpus="$build/corpus/$1" findings="$build/findings/$1"
    rm -rf "$corpus" "$findings"
    mkdir -p "$corpus" "$findings"
    cp fuzz/corpus/"$name"/* "$corpus"/
    "$build/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" \
        >"$build/$name.log" 2>&1
}

names=()
for src in fuzz/fuzz_*.cpp; do
    n=$(basename "$src" .cpp)
    names+=("${n#fuzz_}")
done

echo "fuzzing ${#names[@]} targets for $seconds s each"
status=0
declare -A pids
for ((i = 0; i < ${#names[@]}; i += 2)); do
    for name in "${names[@]:i:2}"; do
        run_one "$name" &
        pids[$name]=$!
    done
    for name in "${names[@]:i:2}"; do
        if ! wait "${pids[$name]}"; then
            pids[$name]=failed
        fi
    done
done

printf '%-20s %12s %10s %8s %8s  %s\n' fuzzer executions exec/s cov features result
for name in "${names[@]}"; do
    log="$build/$name.log"
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
    ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
    result=ok
    if [ "${pids[$name]}" = failed ] || ls "$build/findings/$name"/* >/dev/null 2>&1; then
        result=FINDING
        status=1
    fi
    printf '%-20s %12s %10s %8s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
done

if [ $status -ne 0 ]; then
    for name in "${names[@]}"; do
        for f in "$build/findings/$name"/*; do
            [ -e "$f" ] || continue
            echo
            echo "== finding of fuzz_$name: $f"
            grep -E 'check failed|ERROR|SUMMARY|runtime error|came back|got ' "$build/$name.log" | head -20 || true
            echo "-- input as base64:"
            base64 -w 76 "$f" | head -200
            echo "-- reproduce: $build/fuzz_$name $f"
        done
    done
fi
exit $status
