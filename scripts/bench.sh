#!/bin/bash
# Builds and runs the benchmarks in an optimised build. Arguments are passed
# to Google Benchmark, e.g. --benchmark_filter=Stream.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVELMARIS_BUILD_TESTS=OFF -DVELMARIS_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build/bench -j "$(nproc 2>/dev/null || echo 4)" --target velmaris_bench
exec build/bench/bench/velmaris_bench "$@"
