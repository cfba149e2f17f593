#!/bin/bash
# Builds the libFuzzer target of the PLY reader with clang under
# AddressSanitizer + UndefinedBehaviorSanitizer in build/fuzz and runs it for
# a bounded time (about two minutes) with limits on memory and on the time
# per input. Any crash, leak, time-out, allocation over the limit or
# difference from the word-by-word reading fails the run; the input is left
# in build/fuzz/artifacts/. An argument overrides the run time in seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

RUN_SECONDS=${1:-120}
DIR=build/fuzz
JOBS=$(nproc 2>/dev/null || echo 4)
GENERATOR=()
command -v ninja >/dev/null 2>&1 && GENERATOR=(-G Ninja)

if [ ! -f "$DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$DIR" "${GENERATOR[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMARIS_SANITIZE=address -DVELMARIS_BUILD_FUZZERS=ON \
        -DVELMARIS_BUILD_TESTS=OFF -DVELMARIS_BUILD_BENCHMARKS=OFF -DVELMARIS_BUILD_EXAMPLES=OFF
fi
cmake --build "$DIR" -j "$JOBS" --target ply_fuzzer

# The run grows its own corpus in build/fuzz/corpus from the seeds and the
# kept regressions; the folders in the repository are only read.
mkdir -p "$DIR/corpus" "$DIR/artifacts" "$DIR/run"
rm -f "$DIR/artifacts/"*
FUZZER=$(pwd)/$DIR/fuzz/ply_fuzzer

# Log files of the reader go to a folder of the run's own.
cd "$DIR/run"
status=0
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
"$FUZZER" \
    -max_total_time="$RUN_SECONDS" \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -malloc_limit_mb=256 \
    -max_len=16384 \
    -close_fd_mask=1 \
    -print_final_stats=1 \
    -dict=../../../fuzz/ply/ply.dict \
    -artifact_prefix=../artifacts/ \
    ../corpus ../../../fuzz/ply/corpus ../../../fuzz/ply/regressions || status=$?
cd - >/dev/null

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$DIR/artifacts")" ]; then
    echo "fuzz: the PLY reader failed on an input; see $DIR/artifacts/" >&2
    ls -l "$DIR/artifacts" >&2
    exit 1
fi
echo "fuzz: no finding in ${RUN_SECONDS} s"
