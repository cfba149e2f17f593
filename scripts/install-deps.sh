#!/bin/sh
# Installs the Debian packages the project builds, tests and benchmarks with.
# Idempotent: when every package is present it does nothing.
set -eu

PACKAGES="
build-essential
cmake
pkg-config
libboost-thread-dev
libboost-system-dev
libboost-date-time-dev
libboost-filesystem-dev
libeigen3-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
clang
ninja-build
libclang-rt-14-dev
libassimp-dev
zlib1g-dev
qtbase5-dev
qttools5-dev
qttools5-dev-tools
libgl-dev
libgl1-mesa-dri
xvfb
xauth
fonts-dejavu-core
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "install-deps: need root or sudo to install:$missing" >&2
    exit 1
fi

echo "install-deps: installing$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
