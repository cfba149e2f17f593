#!/bin/bash
# Installs the dependencies, builds the libraries, the editor and the
# command-line host in build/release (showing the build's progress), and
# opens the editor. Arguments are passed on to it: a PLY file to open (the
# bundled model without one) and --screenshot FILE, which writes the window
# to a PNG once the first frames are drawn and exits. Without a display the
# editor runs on a virtual X server with Mesa's software renderer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
# The first run builds everything (a few minutes); CMake shows each step.
echo "demo: configuring and building the editor and the command-line host in build/release" >&2
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMARIS_BUILD_TESTS=OFF -DVELMARIS_BUILD_BENCHMARKS=OFF >&2
cmake --build build/release -j "$(nproc 2>/dev/null || echo 4)" --target velmaris_editor velmaris_host >&2
editor=build/release/examples/editor/velmaris_editor

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$editor" "$@"
fi
echo "demo: no display available; running the editor on a virtual X server (xvfb-run) with Mesa's software renderer" >&2
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$editor" "$@"
