#!/usr/bin/env bash
# Configures and builds Mirovane into build/ (or $BUILD_DIR), with ccache where the machine
# has it; $EXTRA_CMAKE_ARGS are passed on to the configuration.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# shellcheck disable=SC2086 # the extra arguments are words on purpose
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" \
    ${EXTRA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$(nproc)"
