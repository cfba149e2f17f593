#!/bin/bash
# Installs the dependencies, builds the libraries and the example host, and
# runs the host. Arguments are passed on to the host.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMARIS_BUILD_TESTS=OFF -DVELMARIS_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/release -j "$(nproc 2>/dev/null || echo 4)" --target velmaris_host >/dev/null
exec build/release/examples/velmaris_host "$@"
