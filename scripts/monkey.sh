#!/bin/bash
# Runs the editor's main window under random input for a bounded time
# (tests/editor/EditorMonkey.cpp): clicks, drags, wheel turns, keys, context
# menus, dock moves and window resizes, with the dialogs they open answered
# or closed. Built with AddressSanitizer + UndefinedBehaviorSanitizer in
# build/asan (the ASan build of scripts/test.sh, with the examples), run on a
# virtual X server with Mesa's software renderer.
#
#   ./scripts/monkey.sh [--seed N] [--seconds S] [--actions N] [--only KINDS]
#
# The seed is 1 unless given; the same seed replays the same choices. Any
# sanitizer report, crash, hang, or a view that stops drawing fails the run;
# the actions done are in build/asan/monkey/actions.log, and the command that
# replays them is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

SEED=1
SECONDS_TO_RUN=60
EXTRA=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seed) SEED=$2; shift 2 ;;
        --seconds) SECONDS_TO_RUN=$2; shift 2 ;;
        *) EXTRA+=("$1"); shift ;;
    esac
done

DIR=build/asan
JOBS=$(nproc 2>/dev/null || echo 4)
if [ ! -f "$DIR/CMakeCache.txt" ]; then
    GENERATOR=()
    command -v ninja >/dev/null 2>&1 && GENERATOR=(-G Ninja)
    cmake -S . -B "$DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Debug -DVELMARIS_SANITIZE=address \
        -DVELMARIS_BUILD_BENCHMARKS=OFF -DVELMARIS_BUILD_EXAMPLES=ON
else
    cmake -S . -B "$DIR" -DVELMARIS_BUILD_EXAMPLES=ON >/dev/null
fi
cmake --build "$DIR" -j "$JOBS" --target editor_monkey

RUN=$DIR/monkey
mkdir -p "$RUN"
rm -f "$RUN/actions.log" "$RUN/output.log"
MONKEY=$(pwd)/$DIR/tests/editor/editor_monkey
SUPPRESSIONS=$(pwd)/tests/lsan.supp
ARGS=(--seed "$SEED" --seconds "$SECONDS_TO_RUN" "${EXTRA[@]}")

echo "monkey: seed $SEED, ${SECONDS_TO_RUN} s"
status=0
# The editor's log files go to the run's folder. libxkbcommon, which Qt's X
# platform loads, duplicates strings with strndup over a buffer that strict
# string checks take for unterminated. The hang check of the program itself
# aborts after 60 s without a tick; timeout ends anything that outlasts it.
(
    cd "$RUN"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$SUPPRESSIONS \
    LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
    timeout --kill-after=10 $((SECONDS_TO_RUN + 180)) \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$MONKEY" "${ARGS[@]}" --log actions.log >output.log 2>&1
) || status=$?

if [ "$status" -ne 0 ]; then
    echo "monkey: the editor failed (exit status $status) with seed $SEED; the last actions:" >&2
    tail -n 15 "$RUN/actions.log" >&2 || true
    echo "monkey: what it wrote besides the actions ($RUN/output.log):" >&2
    grep -v -e '^\[[0-9]*\] t=' -e '\[INFO\]' "$RUN/output.log" | head -n 80 >&2 || true
    echo "monkey: replay with: ./scripts/monkey.sh ${ARGS[*]}" >&2
    exit 1
fi
tail -n 1 "$RUN/actions.log"
echo "monkey: no finding in ${SECONDS_TO_RUN} s"
