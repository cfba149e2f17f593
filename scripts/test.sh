#!/bin/bash
# Builds and runs every test in three builds: a normal one, one under
# AddressSanitizer + UndefinedBehaviorSanitizer (leaks count), and one under
# ThreadSanitizer; then the editor under random input and the PLY reader's
# fuzzer, each for a bounded time. Each build keeps its own folder, so a
# second run is incremental. Installs the dependencies first when they are
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

JOBS=$(nproc 2>/dev/null || echo 4)
GENERATOR=()
command -v ninja >/dev/null 2>&1 && GENERATOR=(-G Ninja)

build() {
    local dir=$1; shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S . -B "$dir" "${GENERATOR[@]}" "$@"
    else
        # An existing build takes options added here since it was made.
        cmake -S . -B "$dir" "$@" >/dev/null
    fi
    cmake --build "$dir" -j "$JOBS"
}

run_tests() {
    local dir=$1; shift
    ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@"
}

echo "== normal build"
build build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests build/normal

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
# With the examples: the editor's tests run here, and the random-input run
# below uses this build.
build build/asan -DCMAKE_BUILD_TYPE=Debug -DVELMARIS_SANITIZE=address \
    -DVELMARIS_BUILD_BENCHMARKS=OFF -DVELMARIS_BUILD_EXAMPLES=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
    run_tests build/asan

echo "== ThreadSanitizer"
build build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMARIS_SANITIZE=thread \
    -DVELMARIS_BUILD_BENCHMARKS=OFF -DVELMARIS_BUILD_EXAMPLES=OFF -DVELMARIS_THREADED_TESTS_ONLY=ON
# Qt, Mesa, X and GLib are not instrumented: their own memory accesses are
# not checked (their locks still count), and tests/tsan.supp names what
# remains of theirs.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/tests/tsan.supp \
    run_tests build/tsan

echo "== the editor under random input (AddressSanitizer + UndefinedBehaviorSanitizer)"
./scripts/monkey.sh --seed 1 --seconds 60

if [ -x scripts/fuzz.sh ]; then
    echo "== bounded fuzz run"
    ./scripts/fuzz.sh
fi

echo "== all tests passed"
